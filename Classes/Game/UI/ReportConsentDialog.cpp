// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/UI/ReportConsentDialog.h"

#include "Game/Logic/ReportConsent.h"
#include "Game/UI/UIMenuKit.h"
#include "engine/render/Label.h"
#include "engine/scene/Actions.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/EventListener.h"
#include "engine/ui/Widget.h"

namespace ReportConsentDialog {

namespace {

constexpr const char* kTextFont = "fonts/Dax-Medium.otf";

// The two buttons and the Y and N keys all end here. The answer is stored before the dialog is
// taken down, so shouldAsk() is already false when the title looks again.
void answer(eng::Node* dialog, bool yes) {
    ReportConsent::answer(yes);
    // Hidden and deaf at once, removed on the next frame: not from under its own button.
    dialog->setVisible(false);
    // Drops kTag so that shown() returns null from now on, although the node stays a child of the
    // title until RemoveSelf runs.
    dialog->setTag(-1);
    // Without this, a second key press before the removal could answer again and overwrite the
    // first choice.
    eng::Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(dialog, true);
    dialog->runAction(eng::RemoveSelf::create());
}

}  // namespace

eng::Node* attachIfNeeded(eng::Node* title) {
    // The shown() test keeps a repeated call from stacking a second dialog while the first is
    // still unanswered.
    if (!title || !ReportConsent::shouldAsk() || shown(title)) return nullptr;
    const eng::Size win = eng::Director::getInstance()->getVisibleSize();
    eng::Node* dialog = eng::Node::create();
    dialog->setTag(kTag);
    dialog->addChild(menukit::createBackdrop(200));

    eng::Label* heading = eng::Label::createWithTTF("Usage reports", menukit::kTitleFont, 96);
    heading->setPosition(win.width / 2, win.height * 0.74f);
    dialog->addChild(heading);
    eng::Label* body = eng::Label::createWithTTF(
        "Send anonymous usage reports?\n\nThey say which levels are played\nand how they end, with a random\n"
        "id and the system's name, and\nhelp make the game better.\nNothing is sent unless you say yes.\n"
        "Settings can change it at any time.",
        kTextFont, 30);
    body->setPosition(win.width / 2, win.height * 0.50f);
    dialog->addChild(body);

    // The buttons' positions lie 0.40 of the width apart and each is 0.34 wide, which leaves a gap
    // of 0.06 between them.
    const float w = win.width * 0.34f, h = 96.f;
    eng::Button* yes = menukit::createButton("Yes", true, w, h, [dialog] { answer(dialog, true); });
    yes->setPosition(win.width * 0.30f, win.height * 0.25f);
    dialog->addChild(yes);
    eng::Button* no = menukit::createButton("No", false, w, h, [dialog] { answer(dialog, false); });
    no->setPosition(win.width * 0.70f, win.height * 0.25f);
    dialog->addChild(no);

    title->addChild(dialog, 1000);
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [dialog](eng::KeyCode key, eng::Event* e) {
        // Only Y and N are stopped here; other keys travel on, which lets Escape still reach
        // whoever handles it.
        if (menukit::isKey(key, "Y") || menukit::isKey(key, "N")) {
            e->stopPropagation();
            answer(dialog, menukit::isKey(key, "Y"));
        }
    };
    // Bound to the dialog, so the removal by target in answer() takes this listener along.
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, dialog);
    // The keys start on No: a player hurrying past the title with Return agrees to nothing.
    menukit::attachButtonKeys(dialog, {no, yes});
    return dialog;
}

// Looks the dialog up by tag among the title's children, so no pointer to it is kept that could
// outlive the node.
eng::Node* shown(eng::Node* title) { return title ? title->getChildByTag(kTag) : nullptr; }

}  // namespace ReportConsentDialog

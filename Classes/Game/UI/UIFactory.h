// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Builds screens by identifier. SimpleFactory knows the screens that exist; an identifier
// without a screen class gives none (logged), so a screen that is not built yet shows nothing.

#include "Game/UI/eUI.h"

class UIBase;

class AbstractFactory {
public:
    virtual ~AbstractFactory() = default;
    virtual UIBase* createProduct(eUI id) = 0;   // autoreleased, or null
};

class SimpleFactory : public AbstractFactory {
public:
    UIBase* createProduct(eUI id) override;
};

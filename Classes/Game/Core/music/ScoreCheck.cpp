// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/ScoreCheck.h"

#include <cctype>
#include <cstring>

#include "Game/Core/music/KMusicNoteTable.h"

namespace {

// Walks a score text once and appends each problem it finds, with its offset in the original text,
// to the caller's list. checkScore hands the text to a Checker, whose run cuts it into items at
// "," and ";" and drops white space; checkItem then reads an optional mark opener, an optional
// cell and an optional ">", in that order. The methods share a cell counter and a stack of open
// marks, which is how a mark can span several items. Errors decide the result, warnings do not;
// scoreLineColumn turns an offset into a line and column.
constexpr char kSeparators[] = ".~@&^$%!";

// strchr also finds the terminating zero of kSeparators, so a zero character has to be ruled out
// first.
bool isSeparator(char c) { return c != '\0' && std::strchr(kSeparators, c) != nullptr; }
bool isDurationLetter(char c) { return c >= 'H' && c <= 'P'; }

// One item of the text with its white space removed; at[i] is where chars[i] stood.
struct Item {
    std::string chars;
    // Kept the same length as chars. For "c1 [K]" chars is "c1[K]" and at[2] is 3, so a problem at
    // the bracket points past the blank.
    std::vector<size_t> at;
    size_t end = 0;   // offset just after the item, for problems at its end
};

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// FindNote can return an index for text that differs from the table's name, so the name found is
// compared with the whole input.
bool isExactNote(const std::string& name) {
    const int index = KMusicNoteTable::FindNote(name.data(), name.size());
    return index >= 0 && name == KMusicNoteTable::GetName(index);
}

class Checker {
public:
    Checker(std::vector<ScoreIssue>& out, ScoreShape& shape) : out_(out), shape_(shape) {}

    void run(const std::string& text) {
        Item item;
        // The loop goes one step past the text and reads a ";" there, so a last item without a
        // terminator is checked like the others. Its end is then text.size().
        for (size_t i = 0; i <= text.size(); ++i) {
            const char c = i < text.size() ? text[i] : ';';
            // The cast matters: isspace is undefined for a negative char, which bytes above 127
            // can be.
            if (std::isspace(static_cast<unsigned char>(c))) continue;
            if (c == ',' || c == ';') {
                item.end = i;
                // Empty items, as in ",," or after a final ";", are skipped without a report.
                if (!item.chars.empty()) checkItem(item);
                item = Item();
                continue;
            }
            item.chars += c;
            item.at.push_back(i);
        }
        // Marks still on the stack are reported at their openers, outermost first, since no later
        // item can close them.
        for (size_t index : open_) {
            const ScoreMark& mark = shape_.marks[index];
            error(mark.offset, "mark \"" + std::to_string(mark.type) +
                                   "<\" is never closed: expected \">\" after the last item it holds");
        }
    }

    bool failed() const { return errors_ > 0; }

private:
    void error(size_t offset, std::string message) {
        out_.push_back({true, offset, std::move(message)});
        ++errors_;
    }
    void warning(size_t offset, std::string message) { out_.push_back({false, offset, std::move(message)}); }

    // Each stage moves pos forward and may find nothing to read: "2<" alone only opens a mark, and
    // ">" alone only closes one. An item holds at most one opener, one cell and one ">", so the
    // second ">" of "c1[K]>>" is reported as unexpected.
    void checkItem(const Item& item) {
        const std::string& s = item.chars;
        size_t pos = 0;
        if (s.size() >= 2 && s[1] == '<') {
            if (!std::strchr("12356", s[0])) {
                error(item.at[0], "unknown mark " + quoted(s.substr(0, 2)) + ": expected 2<, 3<, 5< or 6<");
                return;
            }
            // The mark is opened before the cell is read, so that its start is the index of this
            // item's own cell.
            openMark(s[0] - '0', item.at[0]);
            pos = 2;
            if (s.size() >= pos + 2 && s[pos + 1] == '<') {
                error(item.at[pos], "one mark opener per item: open " + quoted(s.substr(pos, 2)) +
                                        " in an item of its own after a \",\"");
                return;
            }
        }
        if (pos < s.size() && s[pos] != '>') {
            if (!checkCell(item, pos)) return;
        }
        if (pos < s.size() && s[pos] == '>') {
            closeMark(item.at[pos]);
            ++pos;
        }
        // Text left over often means a missing comma: "c1[K] #f1[K]" arrives as "c1[K]#f1[K]", and
        // the "#" after the first cell gets the hint about white space.
        if (pos < s.size()) {
            const char c = s[pos];
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '#' || c == '(' || c == '!' || c == '[' ||
                std::isdigit(static_cast<unsigned char>(c)))
                error(item.at[pos], "expected \",\" or \";\" before " + quoted(s.substr(pos)) +
                                        ": white space does not separate items");
            else
                error(item.at[pos], "unexpected " + quoted(s.substr(pos)) + " after the item");
        }
    }

    void openMark(int type, size_t offset) {
        ScoreMark mark;
        mark.type = type;
        mark.offset = offset;
        // start and end form a half-open range of cell indices. In "2<c1[K], d1[K]>" the mark
        // opens at 0 and closes at 2, so it holds cells 0 and 1.
        mark.start = cells_;
        // Runs before this mark is pushed, so it sees only the marks around it. A "1<" outside
        // does not make a mark nested.
        for (size_t index : open_)
            if (shape_.marks[index].type != 1) mark.nested = true;
        if (type == 1) warning(offset, "mark \"1<\" forms no tile: the cells it holds play as if unmarked");
        if (mark.nested)
            warning(offset, "mark \"" + std::to_string(type) +
                                "<\" inside another mark forms no tile of its own: the outer mark takes its cells");
        // An index is stored rather than a pointer, because a later push_back may move the marks
        // in memory.
        open_.push_back(shape_.marks.size());
        shape_.marks.push_back(mark);
    }

    void closeMark(size_t offset) {
        if (open_.empty()) {
            error(offset, "\">\" closes no mark: no \"2<\", \"3<\", \"5<\" or \"6<\" is open here");
            return;
        }
        ScoreMark& mark = shape_.marks[open_.back()];
        open_.pop_back();
        mark.end = cells_;
        if (mark.end == mark.start)
            warning(mark.offset, "mark \"" + std::to_string(mark.type) + "<\" holds no cell and forms no tile");
    }

    // Reads one cell from s[pos]; false when the rest of the item is not worth reading.
    bool checkCell(const Item& item, size_t& pos) {
        // The caller guarantees pos < s.size(). On success pos stands just after the cell and
        // exactly one cell has been added; a run of several rest letters is also one cell.
        const std::string& s = item.chars;
        const size_t first = pos;
        if (KMusicNoteTable::IsRestLetter(s[pos])) {
            while (pos < s.size() && KMusicNoteTable::IsRestLetter(s[pos])) ++pos;
            if (pos < s.size() && s[pos] == '>') {
                error(item.at[pos], "a rest cannot close a mark in its own item: put \">\" in the next item");
                return false;
            }
            if (pos < s.size() && s[pos] == '[') {
                error(item.at[first], "a rest is written with rest letters alone, as " +
                                          quoted(s.substr(first, pos - first)) + ", without a duration in brackets");
                return false;
            }
            addCell(item.at[first]);
            return true;
        }
        // The prefix may be the item's last character, so the tests below check the length again
        // before they read s[pos].
        if (s[pos] == '!') ++pos;
        if (pos < s.size() && s[pos] == '(') {
            const size_t close = s.find(')', pos);
            const size_t bracket = s.find('[', pos);
            // A "[" ahead of the ")" counts as an unclosed group: in "(c1[K].d1)[K]" the bracket
            // is at 3 and the parenthesis at 9.
            if (close == std::string::npos || (bracket != std::string::npos && bracket < close)) {
                error(item.at[pos], "\"(\" is never closed: expected \")\" before the duration");
                return false;
            }
            if (!checkGroup(item, pos + 1, close)) return false;
            pos = close + 1;
            if (pos >= s.size() || s[pos] != '[') {
                // at has no entry past the last character, so a problem at the item's end uses
                // item.end.
                error(pos < s.size() ? item.at[pos] : item.end,
                      "expected \"[\" and a duration right after the group's \")\"");
                return false;
            }
        } else {
            size_t bracket = pos;
            while (bracket < s.size() && s[bracket] != '[' && s[bracket] != '>') ++bracket;
            const std::string name = s.substr(pos, bracket - pos);
            if (bracket >= s.size() || s[bracket] != '[') {
                // Peels duration letters off the end to see whether only the brackets are missing:
                // "c1K" leaves the stem "c1", and the message proposes "c1[K]".
                size_t stem = name.size();
                while (stem > 0 && isDurationLetter(name[stem - 1])) --stem;
                if (stem > 0 && stem < name.size() && isExactNote(name.substr(0, stem)))
                    error(item.at[pos + stem], "duration letters go in brackets: expected " +
                                                   quoted(name.substr(0, stem) + "[" + name.substr(stem) + "]"));
                else if (!name.empty() && KMusicNoteTable::FindNote(name.data(), name.size()) < 0)
                    error(item.at[pos], "unknown note " + quoted(name) + ": expected a note name such as c1, #f1 or A-1");
                else
                    error(bracket < s.size() ? item.at[bracket] : item.end,
                          "expected a duration in brackets after " + quoted(s.substr(first, bracket - first)) +
                              ", such as [K]");
                return false;
            }
            if (!checkName(name, item.at[pos < bracket ? pos : bracket], false)) return false;
            pos = bracket;
        }
        // s[pos] is "["
        const size_t open = pos;
        const size_t close = s.find(']', open);
        if (close == std::string::npos) {
            error(item.at[open], "\"[\" is never closed: expected \"]\" after the duration letters");
            return false;
        }
        if (close == open + 1) {
            error(item.at[open], "empty duration: expected duration letters H I J K L M N O P between the brackets");
            return false;
        }
        // Every bad letter between the brackets gets its own error, so "c1[K12]" reports two, and
        // the cell is refused only after the loop.
        bool ok = true;
        for (size_t i = open + 1; i < close; ++i) {
            const char c = s[i];
            if (isDurationLetter(c)) continue;
            ok = false;
            if (KMusicNoteTable::IsRestLetter(c))
                error(item.at[i], std::string("\"") + c +
                                      "\" is a rest letter: a note's duration takes H I J K L M N O P, and a rest "
                                      "is written alone, without a note");
            else
                error(item.at[i], std::string("unknown duration letter \"") + c + "\": expected H I J K L M N O P");
        }
        if (!ok) return false;
        pos = close + 1;
        if (pos < s.size() && KMusicNoteTable::IsRestLetter(s[pos])) {
            error(item.at[pos], "rest letters after a note turn the whole item into a rest: put \",\" before " +
                                    quoted(s.substr(pos)));
            return false;
        }
        addCell(item.at[first]);
        return true;
    }

    // The names between "(" at s[from - 1] and ")" at s[to].
    bool checkGroup(const Item& item, size_t from, size_t to) {
        const std::string& s = item.chars;
        size_t cursor = from;
        while (true) {
            size_t sep = cursor;
            while (sep < to && !isSeparator(s[sep])) ++sep;
            const std::string name = s.substr(cursor, sep - cursor);
            // An empty name at the end of the group, as in "()" or "(c1.)", is reported at the
            // ")", the position item.at[to].
            const size_t at = cursor < to ? item.at[cursor] : item.at[to];
            if (name.empty()) {
                error(at, sep < to ? "empty note name before " + quoted(std::string(1, s[sep])) +
                                         ": expected a note name between two separators"
                                   : "expected a note name before \")\"");
                return false;
            }
            if (!checkName(name, at, true)) return false;
            // The end is tested after the name, so a separator right before ")" leads to one more
            // round, which finds the empty name.
            if (sep >= to) return true;
            cursor = sep + 1;
        }
    }

    bool checkName(const std::string& name, size_t at, bool inGroup) {
        if (name.empty()) {
            error(at, "expected a note name before the duration, such as c1[K]");
            return false;
        }
        // Inside a group a single rest letter may stand in place of a note name.
        if (inGroup && name.size() == 1 && KMusicNoteTable::IsRestLetter(name[0])) return true;
        if (isExactNote(name)) return true;
        const int index = KMusicNoteTable::FindNote(name.data(), name.size());
        if (index < 0) {
            error(at, "unknown note " + quoted(name) + ": expected a note name such as c1, #f1 or A-1 (no flats)");
            return false;
        }
        // An inexact name still plays, so this is a warning and the cell is accepted.
        warning(at, quoted(name) + " is not a whole note name: it plays " + KMusicNoteTable::GetName(index));
        return true;
    }

    void addCell(size_t offset) {
        // Called only for accepted cells, so cells_ stays in step with the offsets this run has
        // added.
        shape_.cellOffsets.push_back(offset);
        ++cells_;
    }

    std::vector<ScoreIssue>& out_;
    ScoreShape& shape_;
    std::vector<size_t> open_;   // indices into shape_.marks, innermost last
    unsigned cells_ = 0;
    int errors_ = 0;
};

}  // namespace

// Neither out nor shape is cleared. Pass an empty shape, or the marks' cell indices, which count
// from 0, will not match cellOffsets. A null shape discards the layout; the result is true even
// when there are warnings.
bool checkScore(const std::string& text, std::vector<ScoreIssue>& out, ScoreShape* shape) {
    ScoreShape local;
    Checker checker(out, shape ? *shape : local);
    checker.run(text);
    return !checker.failed();
}

void scoreLineColumn(const std::string& text, size_t offset, int* line, int* column) {
    int l = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++l;
            lineStart = i + 1;
        }
    }
    *line = l;
    *column = static_cast<int>(offset - lineStart) + 1;
}

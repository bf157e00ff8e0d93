// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// noteblitz-manpage: writes a manual page from a program's own --help text and a page file
// holding the prose, so the options are described in one place (the program) and the page
// cannot fall behind it.
//
//   noteblitz-manpage --program PATH --name NAME --section N --page FILE --version V
//                     --date YYYY-MM-DD -o OUT        write the page
//   noteblitz-manpage --check --program PATH --page OUT
//                     exit 1 naming every --option of the help that no entry of the page describes
//
// The page file is roff with two placeholders: @SYNOPSIS@ (the help's usage lines) and
// @OPTIONS@ (the help's "  TERM   description" entries, and its other lines as text).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string runHelp(const std::string& program) {
    // Sanitizer builds must not fail the page on a leak report of a program that only printed.
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 '" + program + "' --help 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Text for roff: backslashes escaped, every '-' a real minus (options are typed as shown).
std::string esc(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // A line may not start with a control character.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

size_t indentOf(const std::string& line) {
    const size_t n = line.find_first_not_of(' ');
    return n == std::string::npos ? line.size() : n;
}

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

struct Parsed {
    std::string synopsis;
    std::string options;
};

Parsed convert(const std::string& help, const std::string& name) {
    Parsed out;
    std::istringstream in(help);
    std::string line;
    bool inUsage = false;
    bool inEntry = false;
    bool inProse = false;      // inside a paragraph of plain text
    std::string pendingTerm;   // a term whose description may follow on the next line
    // "  TERM   description": a term indented a little, two or more spaces, a description.
    const std::regex entry(R"(^ {1,4}(\S(?:\S| (?! ))*) {2,}(\S.*)$)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = trim(line);
        if (t.empty()) {
            inUsage = inEntry = inProse = false;
            continue;
        }
        if (t.rfind("usage:", 0) == 0 || (inUsage && t.rfind(name, 0) == 0)) {
            std::string rest = trim(t.rfind("usage:", 0) == 0 ? t.substr(6) : t);
            std::string prog = rest.substr(0, rest.find(' '));
            std::string args = rest.size() > prog.size() ? rest.substr(prog.size() + 1) : "";
            out.synopsis += ".br\n\\fB" + esc(prog) + "\\fR " + esc(args) + "\n";
            inUsage = true;
            continue;
        }
        if (inUsage && indentOf(line) > 6) {   // a usage line wrapped onto the next
            out.synopsis += esc(t) + "\n";
            continue;
        }
        inUsage = false;
        const size_t indent = indentOf(line);
        if (!pendingTerm.empty()) {
            // A term too long for its column has its description on the next line.
            if (indent > 4) {
                out.options += ".TP\n\\fB" + esc(pendingTerm) + "\\fR\n" + esc(t) + "\n";
                pendingTerm.clear();
                inEntry = true;
                continue;
            }
            out.options += ".PP\n" + esc(pendingTerm) + "\n";
            pendingTerm.clear();
        }
        if (indent == 0 && t.back() == ':') continue;   // a heading; the page names its sections
        if (std::regex_match(line, m, entry) && !(inEntry && indent > 4)) {
            out.options += ".TP\n\\fB" + esc(m[1].str()) + "\\fR\n" + esc(m[2].str()) + "\n";
            inEntry = true;
        } else if (inEntry && indent > 4) {
            out.options += ".br\n" + esc(t) + "\n";   // the author's line breaks are kept
        } else if (indent >= 1 && indent <= 4 && !inProse) {
            pendingTerm = t;
            inEntry = false;
        } else if (indent == 0 || !inProse) {
            out.options += ".PP\n" + esc(t) + "\n";   // prose: a paragraph from here on
            inEntry = false;
            inProse = true;
        } else {
            out.options += esc(t) + "\n";
        }
    }
    if (!pendingTerm.empty()) out.options += ".PP\n" + esc(pendingTerm) + "\n";
    return out;
}

std::set<std::string> optionsIn(const std::string& help) {
    std::set<std::string> found;
    const std::regex opt(R"((^|[^\w-])(--[a-z][a-z0-9-]*))");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), opt); it != std::sregex_iterator(); ++it)
        found.insert((*it)[2].str());
    return found;
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

}  // namespace

int main(int argc, char** argv) {
    std::string program, name, section, page, version, date, outPath;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--check") check = true;
        else if (a == "--program") program = value();
        else if (a == "--name") name = value();
        else if (a == "--section") section = value();
        else if (a == "--page") page = value();
        else if (a == "--version") version = value();
        else if (a == "--date") date = value();
        else if (a == "-o") outPath = value();
        else {
            std::fprintf(stderr, "noteblitz-manpage: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    const std::string help = runHelp(program);
    if (help.empty()) {
        std::fprintf(stderr, "noteblitz-manpage: %s --help printed nothing\n", program.c_str());
        return 1;
    }
    if (check) {
        // Described means named in the term of an entry (the line after .TP), not just
        // mentioned in a synopsis or in passing.
        std::string terms;
        std::istringstream lines(readFile(page));
        for (std::string l, prev; std::getline(lines, l); prev = l)
            if (prev == ".TP") terms += l + "\n";
        int missing = 0;
        for (const std::string& opt : optionsIn(help)) {
            if (terms.find(esc(opt)) != std::string::npos) continue;
            std::fprintf(stderr, "%s: %s --help has %s, which no entry of the page describes\n", page.c_str(),
                         program.c_str(), opt.c_str());
            ++missing;
        }
        return missing ? 1 : 0;
    }
    std::string body = readFile(page);
    if (body.empty() || name.empty() || section.empty() || outPath.empty()) {
        std::fprintf(stderr, "noteblitz-manpage: needs --name, --section, a non-empty --page and -o\n");
        return 2;
    }
    const Parsed parsed = convert(help, name);
    replaceAll(body, "@SYNOPSIS@\n", parsed.synopsis);
    replaceAll(body, "@OPTIONS@\n", parsed.options);
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::ofstream out(outPath, std::ios::binary);
    out << ".\\\" Generated by noteblitz-manpage from " << name << " --help and its page file.\n"
        << ".TH " << esc(upper) << " " << section << " " << date << " \"NoteBlitz " << version << "\" \""
        << (section == "6" ? "Games" : "User Commands") << "\"\n"
        << body;
    return out ? 0 : 1;
}

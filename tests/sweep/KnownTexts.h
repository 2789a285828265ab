// SPDX-License-Identifier: GPL-2.0-or-later
// What the plug-in may show in one case, worked out here on its own: the
// platform's INI reader gives the language file's raw values, and the rules
// for texts (200 characters, line breaks, templates) are applied here.
#pragma once

#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/BuiltInTexts.h"

// A status text or a message box, in the order the plug-in showed them.
struct SweepEvent {
    enum class Kind { Status, Box };
    Kind kind;
    std::string text;
    std::string caption;
    UINT type = 0;
    int answer = 0;
    bool ownerKnown = true;  // owned by the host's main window or by a dialog

    bool operator==(const SweepEvent& other) const {
        return kind == other.kind && text == other.text && (kind == Kind::Status || type == other.type);
    }
};

SweepEvent ShownStatus(const std::string& text);
SweepEvent ShownBox(const std::string& text, UINT type);
std::string Describe(const SweepEvent& event);

class KnownTexts {
public:
    // The built-in texts alone, as without a language file.
    KnownTexts();
    explicit KnownTexts(const std::string& languageFile);

    const std::string& Text(UINT number) const { return texts_[number - 40000]; }
    // A template filled with one value as the plug-in fills it: "%%" gives one
    // percent sign, and the result keeps at most 499 characters.
    std::string Filled(UINT number, const std::string& value) const;
    // Whether the template filled with some values gives `text`.
    bool FilledGives(UINT number, const std::string& text) const;

private:
    std::string texts_[std::size(builtInTexts)];
};

// The boxes and status texts a case may show: the texts above by number, with
// the icon and buttons each goes with, and the fixed command-line messages for
// the arguments the case gave.
class KnownEvents {
public:
    KnownEvents(const KnownTexts& texts, std::vector<std::string> arguments);

    // Empty when the plug-in may show this; otherwise what is wrong with it.
    std::string Problem(const SweepEvent& event) const;

private:
    bool IsKnownBox(const SweepEvent& box) const;
    // A box of that type and text, its reason left off.
    bool IsKnownBoxText(UINT type, const std::string& text) const;
    bool IsKnownStatus(const std::string& text) const;
    bool IsArgumentError(const std::string& text) const;

    const KnownTexts& texts_;
    std::vector<std::string> arguments_;
};

// The fixed reasons of the command-line error box (ArgumentError).
extern const char DestinationReason[];
extern const char ProgramReason[];
extern const char OutOfRangeReason[];
std::string PartlyIntegerReason(const std::string& used);
std::string PartlyShowReason(int used);

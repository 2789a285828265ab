// SPDX-License-Identifier: GPL-2.0-or-later
// The names of one destination's files, all made from its base name (the
// folder, the prefix, the database's file name and a closing "-"):
//   generation n      <base>n                      Passwords.kdb-3
//   set aside from n  the base with "~" for "-", n Passwords.kdb~3
//   and after it      one "~" more for each        Passwords.kdb~~3
//   temporary copy    the base with "~" for "-"    Passwords.kdb~
// and, from versions before, <base>old.quillvane-tmp (set aside) and
// <base>new.quillvane-tmp (temporary).  A generation name ends in "-" and
// digits and none of the others does, so none is ever taken for another,
// for this base or any other.  The temporary name and the name of the first
// copy set aside from a number below the keep count are never longer than the
// name of the highest generation that the keep count needs.
#pragma once

#include <string>

class CopyNames {
public:
    explicit CopyNames(std::string baseName);

    std::string Generation(int number) const;
    // The copy set aside from `number` after `rank` others set aside from it.
    std::string SetAside(int number, int rank = 0) const;
    std::string Temporary() const;
    std::string FormerSetAside() const;
    std::string FormerTemporary() const;

    // The pattern for every name of this base.
    std::string AllNames() const;

    std::string InFolder(const std::string& fileName) const;

    enum Kind { GenerationName, SetAsideName, TemporaryName, FormerSetAsideName, FormerTemporaryName, OtherName };
    struct Reading {
        Kind kind;
        int number;  // of a generation or a set-aside copy
        int rank;    // of a set-aside copy
    };
    // What a file name found in the folder is, without regard to letter case.
    Reading Read(const std::string& fileName) const;

private:
    std::string baseName_;
    std::string root_;  // the base name without its closing "-"
};

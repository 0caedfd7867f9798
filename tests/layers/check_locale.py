#!/usr/bin/env python3
"""Lists what a desktop's locale can still change in the program, and fails on any other use of it.

At its start the program sets the C library's and Qt's number format to the C locale (InitNumberFormat), and
so do the test programs: a number is written and read with a point whatever the desktop's locale. What the
locale can change after that is the system locale that a call asks for by name (Qt's system locale, the
default locale set anew, the user's collation, the C library's time, character and message categories) and
the Qt classes that read it themselves. Each such use in product code stands in KNOWN below with the test program
that runs its cases under the Russian locale as well; that program must be declared with LOCALE in its
CMakeLists.txt, so that its second pass cannot be dropped while the use stays. Any use not listed fails, as
does a listed one that is gone, or a program that no longer runs the second pass.

The patterns are checked first against locale-plants.txt, whose lines marked "uses" must each be found and
no other line.

Usage: check_locale.py <source folder>
"""

import pathlib
import re
import sys

from product_sources import line_of, planted_faults, product_sources

HERE = pathlib.Path(__file__).resolve().parent

# Each use of the locale in product code: the file, and the test program whose Russian pass runs its cases.
# A unit is its header and its source.
KNOWN = {
    "controls/Dateutil": "r9_controls_tests",  # dates and month names in the system locale's forms
    "controls/Strutils": "r9_controls_tests",  # text compared in the system locale's collation
    "controls/FileDialogs": "r9_controls_tests",  # Qt's file dialog; a Russian locale laid while it is open
    "controls/Vclutils": "r9_controls_tests",  # the system's words for an error number
    "platform/FileErrorText": "r9_platform_tests",  # the same, for a cause the program has no text of
    "platform/NumberFormat": "r9_platform_tests",  # sets the number format of the C library and Qt
}

# Qt's classes and functions that follow its default locale (a number spin box, a validator, %L1, a collator)
# are not listed: the default is the C locale that the program sets, and only the program changes it.
USES = re.compile(
    r"\bQLocale\s*::\s*(?:system|setDefault)\b"  # Qt's system locale, or the default replaced
    r"|\blocaleAwareCompare\b"  # text compared in the user's collation
    r"|\bQFileSystemModel\b|\bQFileDialog\b"  # Qt classes that read the system locale themselves
    r"|\b(?:setlocale|uselocale|newlocale|localeconv|nl_langinfo)\b"  # the C library's locale itself
    r"|\b(?:strftime|wcsftime|put_time)\b"  # its time category
    r"|\b(?:strcoll|wcscoll|strxfrm|wcsxfrm)\b"  # its collation
    r"|\b(?:mbstowcs|wcstombs|mbrtowc|wcrtomb|mbtowc|wctomb|mbsrtowcs|wcsrtombs)\b"  # its character set
    r"|\b(?:strerror|strerror_r|perror|gettext)\b"  # its messages
    r"|\bstd\s*::\s*locale\s*(?:\w+\s*)?[({]|\bstd\s*::\s*locale\s*::\s*global\b"  # the C++ library's locale
)


def uses_in(text):
    """The lines of `text` (C++ without its comments) that use the locale."""
    return {line_of(text, match.start()) for match in USES.finditer(text)}


def check_plants():
    return planted_faults(HERE / "locale-plants.txt", "uses", uses_in, "uses no locale")


def locale_programs(root):
    """The test programs declared with a second pass under the Russian locale."""
    programs = set()
    for lists in (root / "tests").rglob("CMakeLists.txt"):
        for call in re.finditer(r"r9_add_test_suite\(\s*(\w+)([^)]*)\)", lists.read_text(encoding="utf-8")):
            if re.search(r"\bLOCALE\b", call.group(2)):
                programs.add(call.group(1))
    return programs


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    faults = check_plants()
    seen = set()
    for relative, text in product_sources(root):
        name = relative.with_suffix("").as_posix()
        for line in sorted(uses_in(text)):
            if name in KNOWN:
                seen.add(name)
            else:
                faults.append(f"{relative.as_posix()}:{line}: uses the desktop's locale: do without it, or list the file in "
                              "check_locale.py with the test program whose Russian pass runs it")
    for name in sorted(set(KNOWN) - seen):
        faults.append(f"{name}: no longer uses the locale; take it off KNOWN in check_locale.py")
    declared = locale_programs(root)
    for program in sorted(set(KNOWN.values()) - declared):
        faults.append(f"{program} runs locale-dependent code but has no Russian pass: declare it with LOCALE")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

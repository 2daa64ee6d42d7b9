#!/usr/bin/env python3
"""Fails when product code reads or writes numbers through a call that depends on the process locale.

A host that calls setlocale(LC_ALL, "") with a user locale such as de_DE makes the C library read
"0.5" as 0 and write 0.5 as "0,5". Numbers in files, states, XML, expressions and value texts go
through basictools/NumberText.h instead. This check finds, in the product folders (test folders
are skipped), outside comments and string literals:

  * atof, strtod, strtof, strtold, std::stof, std::stod, std::stold and the scanf family;
  * printf-family calls whose format string has a floating conversion (%f %F %g %G %e %E %a %A,
    with any flags, width, precision or length);
  * setlocale and std::locale::global (the host owns the process locale).

A line whose comment says "locale-check: allow" is skipped; a file that says
"locale-check: allow-file" in a comment is skipped whole (the number helper itself).

Usage: check-locale-calls.py [--root DIR] [--stamp FILE] [FOLDER...]
Prints "file:line: rule: code" for each call found and exits 1 when there is one.
"""

import argparse
import bisect
import os
import re
import sys

DEFAULT_FOLDERS = ["engine", "basictools", "wrapperlib/src", "jucehalvornlib/src", "fenmar/src", "ziptool/src", "tools"]
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp")
TEST_FOLDERS = {"test", "tests"}

ALLOW_LINE = "locale-check: allow"
ALLOW_FILE = "locale-check: allow-file"

PARSE_CALLS = ["atof", "strtod", "strtof", "strtold", "stof", "stod", "stold",
               "scanf", "sscanf", "fscanf", "vscanf", "vsscanf", "vfscanf"]
PRINTF_CALLS = ["printf", "fprintf", "sprintf", "snprintf", "dprintf", "asprintf",
                "vprintf", "vfprintf", "vsprintf", "vsnprintf", "vdprintf", "vasprintf",
                "wprintf", "fwprintf", "swprintf", "vwprintf", "vfwprintf", "vswprintf"]
LOCALE_CALLS = ["setlocale"]

CALL = re.compile(r"\b(" + "|".join(PARSE_CALLS + PRINTF_CALLS + LOCALE_CALLS) + r")\s*\(")
GLOBAL_LOCALE = re.compile(r"\blocale\s*::\s*global\s*\(")
# One printf conversion: %[position$][flags][width][.precision][length]conversion
CONVERSION = re.compile(r"%(?:\d+\$)?[-+ #0']*(?:\*(?:\d+\$)?|\d+)?(?:\.(?:\*(?:\d+\$)?|\d*))?"
                        r"(?:hh|h|ll|l|L|q|j|z|Z|t)?([a-zA-Z%])")
FLOATING = set("fFeEgGaA")


class Source:
    """A file's code with comments and literal contents blanked (offsets and lines kept)."""

    # Where a comment or a literal may begin; everything between is plain code.
    SPECIAL = re.compile(r"//|/\*|\"|'|R\"")

    def __init__(self, text):
        self.text = text
        self.line_starts = [0] + [m.end() for m in re.finditer("\n", text)]
        self.literals = []  # (start, end, content) of each string literal; start and end at its quotes
        self.comments = []  # (line, comment text)
        self._pieces = []
        self._scan()
        self.code = "".join(self._pieces)  # the text with comments and literal contents as blanks

    def line_of(self, offset):
        return bisect.bisect_right(self.line_starts, offset)

    def _blank(self, piece):
        self._pieces.append(re.sub(r"[^\n]", " ", piece))

    def _token_before(self, offset):
        """The identifier or number that ends right before `offset` ("" when none)."""
        start = offset
        while start > 0 and (self.text[start - 1].isalnum() or self.text[start - 1] == "_"):
            start -= 1
        return self.text[start:offset]

    def _scan(self):
        text, n, i = self.text, len(self.text), 0
        while i < n:
            match = self.SPECIAL.search(text, i)
            if match is None:
                self._pieces.append(text[i:])
                break
            self._pieces.append(text[i:match.start()])
            i = match.start()
            token = match.group(0)
            if token == "//":
                end = text.find("\n", i)
                end = n if end < 0 else end
                self.comments.append((self.line_of(i), text[i:end]))
                self._blank(text[i:end])
                i = end
            elif token == "/*":
                end = text.find("*/", i + 2)
                end = n if end < 0 else end + 2
                self.comments.append((self.line_of(i), text[i:end]))
                self._blank(text[i:end])
                i = end
            elif token == 'R"' and self._token_before(i + 1) in ("R", "LR", "uR", "UR", "u8R"):
                open_paren = text.find("(", i + 2)
                delimiter = text[i + 2:open_paren] if open_paren >= 0 else ""
                close = text.find(")" + delimiter + '"', open_paren + 1) if open_paren >= 0 else -1
                end = n if close < 0 else close + len(delimiter) + 2
                self._pieces.append('R"')
                self._blank(text[i + 2:end - 1])
                self._pieces.append('"')
                self.literals.append((i + 1, end - 1, text[open_paren + 1:close] if close >= 0 else ""))
                i = end
            elif token == "R\"":
                self._pieces.append("R")
                i += 1
            elif token == "'" and self._token_before(i)[:1].isdigit():
                # A digit separator (1'000, 0xFF'FF) is no character literal.
                self._pieces.append("'")
                i += 1
            else:
                quote = token
                j = i + 1
                while j < n and text[j] != quote and text[j] != "\n":
                    j += 2 if text[j] == "\\" else 1
                end = min(j + 1, n)
                closed = end - 1 > i and text[end - 1] == quote
                self._pieces.append(quote)
                self._blank(text[i + 1:end - 1] if closed else text[i + 1:end])
                if closed:
                    self._pieces.append(quote)
                if quote == '"':
                    self.literals.append((i, end - 1, text[i + 1:end - 1]))
                i = end


def qualifier_allows(code, start):
    """Whether the name at `start` is the C library's: unqualified, ::name or std::name, not a member."""
    j = start - 1
    while j >= 0 and code[j] in " \t\n":
        j -= 1
    if j >= 0 and (code[j] == "." or (code[j] == ">" and j > 0 and code[j - 1] == "-")):
        return False
    if j >= 1 and code[j] == ":" and code[j - 1] == ":":
        k = j - 2
        while k >= 0 and code[k] in " \t\n":
            k -= 1
        end = k + 1
        while k >= 0 and (code[k].isalnum() or code[k] == "_"):
            k -= 1
        qualifier = code[k + 1:end]
        return qualifier in ("", "std")
    return True


def call_end(code, open_paren):
    """The offset of the parenthesis that closes the call opened at `open_paren` (or the end)."""
    depth = 0
    for index in range(open_paren, len(code)):
        if code[index] == "(":
            depth += 1
        elif code[index] == ")":
            depth -= 1
            if depth == 0:
                return index
    return len(code)


def format_of_call(source, open_paren, close):
    """The first string literal argument of a call, adjacent literals joined; None without one."""
    parts = []
    previous_end = None
    for start, end, content in source.literals:
        if start <= open_paren or start >= close:
            continue
        if previous_end is not None:
            between = source.code[previous_end + 1:start]
            # Adjacent literals, possibly with macros such as PRId64 between them.
            if not re.fullmatch(r"[\sA-Za-z0-9_]*", between):
                break
        parts.append(content)
        previous_end = end
    return "".join(parts) if parts else None


def floating_conversions(fmt):
    return [m.group(0) for m in CONVERSION.finditer(fmt) if m.group(1) in FLOATING]


def check_file(path, display):
    try:
        with open(path, encoding="utf-8", errors="replace") as handle:
            text = handle.read()
    except OSError as error:
        return [f"{display}:0: unreadable: {error}"]
    source = Source(text)
    if any(ALLOW_FILE in comment for _, comment in source.comments):
        return []
    allowed_lines = {line for line, comment in source.comments if ALLOW_LINE in comment and ALLOW_FILE not in comment}
    lines = text.split("\n")
    findings = []

    def report(offset, rule):
        line = source.line_of(offset)
        if line in allowed_lines:
            return
        findings.append(f"{display}:{line}: {rule}: {lines[line - 1].strip()}")

    for match in CALL.finditer(source.code):
        name = match.group(1)
        if not qualifier_allows(source.code, match.start(1)):
            continue
        open_paren = match.end() - 1
        if name in PARSE_CALLS:
            report(match.start(1), f"{name} reads numbers in the process locale (use NumberText)")
        elif name in LOCALE_CALLS:
            report(match.start(1), f"{name} changes the host's process locale")
        else:
            fmt = format_of_call(source, open_paren, call_end(source.code, open_paren))
            if fmt is None:
                continue
            conversions = floating_conversions(fmt)
            if conversions:
                report(match.start(1), f"{name} with {' '.join(conversions)} writes numbers in the process locale"
                                       " (use NumberText)")
    for match in GLOBAL_LOCALE.finditer(source.code):
        report(match.start(), "std::locale::global changes the host's process locale")
    return findings


def source_files(root, folders):
    for folder in folders:
        top = os.path.join(root, folder)
        if os.path.isfile(top):
            yield top
            continue
        for directory, subfolders, files in os.walk(top):
            subfolders[:] = sorted(d for d in subfolders if d not in TEST_FOLDERS and not d.startswith("."))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(directory, name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--stamp", help="file touched when nothing is found (for the build)")
    parser.add_argument("folders", nargs="*", help="folders below the root (default: the product folders)")
    arguments = parser.parse_args()

    root = os.path.abspath(arguments.root)
    findings = []
    count = 0
    for path in source_files(root, arguments.folders or DEFAULT_FOLDERS):
        count += 1
        findings.extend(check_file(path, os.path.relpath(path, root)))

    if arguments.stamp and os.path.exists(arguments.stamp):
        os.remove(arguments.stamp)
    for finding in findings:
        print(finding)
    if findings:
        print(f"check-locale-calls: {len(findings)} locale-dependent call(s) in {count} files; numbers in files, "
              "states, XML, expressions and value texts go through basictools/NumberText.h", file=sys.stderr)
        return 1
    if arguments.stamp:
        with open(arguments.stamp, "w", encoding="utf-8") as stamp:
            stamp.write(f"{count} files checked\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Tests of check-locale-calls.py on fixture trees of its own (never on planted calls in the real tree)."""

import os
import re
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-locale-calls.py")


class CheckLocaleCallsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="locale-check-")
        self.root = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as handle:
            handle.write(textwrap.dedent(text).lstrip("\n"))

    def run_check(self, *extra):
        result = subprocess.run([sys.executable, SCRIPT, "--root", self.root, *extra],
                                capture_output=True, text=True, check=False)
        findings = [line for line in result.stdout.splitlines() if line]
        return result.returncode, findings

    def locations(self, findings):
        """file:line of each finding, with its rule's first word."""
        located = []
        for line in findings:
            match = re.match(r"^(.*?):(\d+): (\S+)", line)
            self.assertIsNotNone(match, line)
            located.append(f"{match.group(1)}:{match.group(2)} {match.group(3)}")
        return sorted(located)

    def test_planted_calls_are_reported_with_their_file_line_and_rule(self):
        self.write("basictools/Planted.cpp", """
            #include <cstdlib>
            double Read(const char* text)
            {
                return std::atof(text);
            }
            float Read(const std::string& text) { return std::stof(text) + ::strtof(text.c_str(), nullptr); }
            double Scan(const char* t) { double v; sscanf(t, "%lf", &v); return strtold(t, nullptr) + v; }
            """)
        self.write("wrapperlib/src/Params/Format.cpp", """
            void Write(char* b, size_t n, double x, int d, long long count)
            {
                std::snprintf(b, n, "%.*f", d, x);
                std::snprintf(b, n, "%d items of %s", 3, "all");
                std::printf("100%% done\\n");
                std::snprintf(b, n, "%" PRId64 " at %5.2lf Hz", count, x);
                std::fprintf(stderr,
                             "gain %+e"
                             " dB\\n",
                             x);
                std::snprintf(b, n, "%s", fmt);
                std::vsnprintf(b, n, "%1$a", args);
            }
            """)
        self.write("engine/src/Locale.cpp", """
            void Start() { std::setlocale(LC_ALL, ""); std::locale::global(std::locale("")); }
            """)
        code, findings = self.run_check()
        self.assertEqual(code, 1)
        self.assertEqual(self.locations(findings), sorted([
            "basictools/Planted.cpp:4 atof",
            "basictools/Planted.cpp:6 stof",
            "basictools/Planted.cpp:6 strtof",
            "basictools/Planted.cpp:7 sscanf",
            "basictools/Planted.cpp:7 strtold",
            "wrapperlib/src/Params/Format.cpp:3 snprintf",
            "wrapperlib/src/Params/Format.cpp:6 snprintf",
            "wrapperlib/src/Params/Format.cpp:7 fprintf",
            "wrapperlib/src/Params/Format.cpp:12 vsnprintf",
            "engine/src/Locale.cpp:1 setlocale",
            "engine/src/Locale.cpp:1 std::locale::global",
        ]))
        # The rule says what is wrong and the line is shown.
        self.assertIn("wrapperlib/src/Params/Format.cpp:3: snprintf with %.*f writes numbers in the process locale",
                      "\n".join(findings))
        self.assertIn("return std::atof(text);", "\n".join(findings))

    def test_comments_literals_members_other_namespaces_and_tests_are_not_calls(self):
        self.write("jucehalvornlib/src/Utils/Clean.cpp", """
            // std::atof(text) reads numbers in the process locale; so does strtod(
            /* printf("%f", x); sscanf(t, "%lf", &v); */
            const char* kHelp = "use strtod(text) or printf(\\"%f\\")";
            const char* kRaw = R"x(atof("1.5") )x";
            double a = parser.stod(text) + reader->atof(text) + NumberText::ToDouble(text);
            double b = Mine::strtod(text) + stodx(text) + my_atof(text);
            int c = std::strtol(text, nullptr, 10) + 1'000;
            char d = '"'; double e = std::atof_like(text);
            """)
        self.write("basictools/tests/PlantedTest.cpp", "double x = std::atof(text);\n")
        self.write("fenmar/src/test/Helper.cpp", "double x = std::atof(text);\n")
        self.write("fuzz/Outside.cpp", "double x = std::atof(text);\n")
        code, findings = self.run_check()
        self.assertEqual(findings, [])
        self.assertEqual(code, 0)

    def test_allow_markers_skip_a_line_or_the_helper_file(self):
        self.write("basictools/NumberText.cpp", """
            // locale-check: allow-file (the helper itself)
            double Read(const char* t) { return strtod(t, nullptr); }
            """)
        self.write("ziptool/src/Allowed.cpp", """
            double Read(const char* t) { return std::strtod(t, nullptr); } // locale-check: allow
            double Other(const char* t) { return std::strtod(t, nullptr); }
            """)
        code, findings = self.run_check()
        self.assertEqual(code, 1)
        self.assertEqual(self.locations(findings), ["ziptool/src/Allowed.cpp:2 strtod"])

    def test_the_stamp_is_written_only_when_nothing_is_found(self):
        stamp = os.path.join(self.root, "stamp")
        self.write("tools/Clean.cpp", "int main() { return 0; }\n")
        self.assertEqual(self.run_check("--stamp", stamp)[0], 0)
        self.assertTrue(os.path.exists(stamp))
        self.write("tools/render/Planted.cpp", "float x = std::strtof(t, nullptr);\n")
        code, findings = self.run_check("--stamp", stamp)
        self.assertEqual(code, 1)
        self.assertEqual(self.locations(findings), ["tools/render/Planted.cpp:1 strtof"])
        self.assertFalse(os.path.exists(stamp))


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""README.md's paragraph on the Debian package names exactly the packages that the package's
control fields (Depends beyond what the binaries link, and Recommends) name, each in backticks.

Usage: readme_dependencies.py SOURCE_DIR
"""
import re
import sys

source = sys.argv[1]
packaging = open(f"{source}/packaging/Package.cmake", encoding="utf-8").read()
readme = open(f"{source}/README.md", encoding="utf-8").read()


def field(name):
    found = re.search(r"set\(CPACK_DEBIAN_PACKAGE_%s\s+\"([^\"]*)\"\)" % name, packaging)
    if not found:
        sys.exit(f"FAIL: no CPACK_DEBIAN_PACKAGE_{name} in packaging/Package.cmake")
    return set(re.findall(r"[a-z0-9][a-z0-9.+-]+", found.group(1)))


paragraph = next((p for p in readme.split("\n\n") if p.startswith("The package depends on")), None)
if paragraph is None:
    sys.exit("FAIL: README.md has no paragraph starting \"The package depends on\"")
# The paragraph goes on to the test that builds the package, whose tools are no dependency.
paragraph = paragraph.split("`ctest")[0]
depends_part, _, recommends_part = paragraph.partition("recommends")
named = lambda text: set(re.findall(r"`([a-z0-9][a-z0-9.+-]+)`", text)) - {"quorvals-deck"}

problems = []
for kind, control, told in (("Depends", field("DEPENDS"), named(depends_part)),
                            ("Recommends", field("RECOMMENDS"), named(recommends_part))):
    for package in sorted(control - told):
        problems.append(f"{kind} has {package}, which the README does not name there")
    for package in sorted(told - control):
        problems.append(f"the README names {package} among {kind}, which the control lacks")
for problem in problems:
    print("FAIL: " + problem)
if problems:
    sys.exit(1)
print("README.md names what the package depends on and recommends")

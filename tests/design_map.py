#!/usr/bin/env python3
"""docs/design.md's table of layers names every library and program that src/'s CMakeLists.txt
files build, in the folder that builds it, and what each links; and every src/ path the page
names exists."""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
# How the page names what is not one of ours.
OUTSIDE = {
    "Qt6::Core": "Qt Core", "Qt6::Gui": "Qt Gui", "Qt6::Widgets": "Qt Widgets",
    "Qt6::Svg": "Qt Svg", "ZLIB::ZLIB": "zlib", "BZip2::BZip2": "bzip2",
    "Threads::Threads": "threads", "SQLite::SQLite3": "SQLite", "PkgConfig::LIBZIP": "libzip",
    "PkgConfig::ZSTD": "zstd", "PkgConfig::LIBWMF": "libwmf", "PkgConfig::XXHASH": "xxHash",
    "${EMF2SVG_LIBRARY}": "libemf2svg", "${UEMF_LIBRARY}": "libuemf",
}
problems = []

built = {}  # target -> (folder, set of what it links)
for cmake in sorted((root / "src").rglob("CMakeLists.txt")):
    text = re.sub(r"#[^\n]*", "", cmake.read_text())
    folder = "src/" + str(cmake.parent.relative_to(root / "src")) + "/"
    for target in re.findall(r"add_(?:library|executable)\(\s*([\w-]+)", text):
        built[target] = (folder, set())
    for target, links in re.findall(r"target_link_libraries\(\s*([\w-]+)([^)]*)\)", text):
        for name in links.split():
            if name in ("PUBLIC", "PRIVATE", "INTERFACE"):
                continue
            if not name.startswith("quorvals") and name not in OUTSIDE:
                problems.append(f"{cmake.relative_to(root)}: {target} links {name}, which this "
                                "test has no name for: add it to OUTSIDE")
            built[target][1].add(OUTSIDE.get(name, name))

page = (root / "docs" / "design.md").read_text()
documented = {}
for row in re.findall(r"^\| `(src/[^`]*)` \| `([\w-]+)`[^|]* \| ([^|]*) \|", page, re.M):
    folder, target, links = row
    names = {part.strip().strip("`") for part in links.split(",") if part.strip()}
    documented[target] = (folder, names)

for target, (folder, links) in sorted(built.items()):
    if target not in documented:
        problems.append(f"docs/design.md does not name {target} (built in {folder})")
        continue
    shown_folder, shown_links = documented[target]
    if shown_folder != folder:
        problems.append(f"docs/design.md puts {target} in {shown_folder}; it is built in {folder}")
    if shown_links != links:
        problems.append(f"docs/design.md says {target} links {sorted(shown_links)}; "
                        f"CMake links {sorted(links)}")
for target in sorted(set(documented) - set(built)):
    problems.append(f"docs/design.md names {target}, which nothing under src/ builds")

for path in sorted(set(re.findall(r"`(src/[^`]+)`", page))):
    if not (root / path).exists():
        problems.append(f"docs/design.md names {path}, which does not exist")

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)

#!/usr/bin/env bash
# Checks the file-manager actions a package installs below root: the Dolphin
# service menus, the Nemo actions, the Nautilus extension and the Thunar actions.
#   scripts/check-filemanager-actions.sh ROOT
set -euo pipefail
root=${1:?usage: check-filemanager-actions.sh ROOT}
status=0
fail() { echo "file-manager actions: $*"; status=1; }

# Dolphin: KDE's service menus are Type=Service, a type desktop-file-validate does
# not know; it then rejects the MimeType and Actions keys such a menu is made of.
# Those two findings are KDE's format; any other one fails the check.
for menu in checkwell-verify checkwell-search; do
  file=$root/usr/share/kio/servicemenus/$menu.desktop
  [ -f "$file" ] || { fail "missing $file"; continue; }
  findings=$(desktop-file-validate "$file" 2>&1 |
    grep -vE 'key "(MimeType|Actions)" is present in group "Desktop Entry", but the type is "Service"' || true)
  [ -z "$findings" ] || fail "$findings"
  grep -q '^X-KDE-ServiceTypes=KonqPopupMenu/Plugin$' "$file" || fail "$menu: not a service menu"
  grep -q '^Exec=checkwell %f$' "$file" || fail "$menu: Exec"
done
grep -q '^Name=Verify with Checkwell$' "$root/usr/share/kio/servicemenus/checkwell-verify.desktop" ||
  fail "Dolphin: Verify with Checkwell"
grep -q '^Name=Search with Checkwell$' "$root/usr/share/kio/servicemenus/checkwell-search.desktop" ||
  fail "Dolphin: Search with Checkwell"

# Nemo: a key file with one [Nemo Action] group and the keys Nemo needs.
for action in verify search; do
  file=$root/usr/share/nemo/actions/checkwell-$action.nemo_action
  [ -f "$file" ] || { fail "missing $file"; continue; }
  python3 - "$file" "$action" <<'PY' || status=1
import configparser, sys
path, action = sys.argv[1], sys.argv[2]
parser = configparser.ConfigParser(interpolation=None)
parser.optionxform = str
parser.read(path, encoding="utf-8")
problems = []
if parser.sections() != ["Nemo Action"]:
    problems.append("groups %s" % parser.sections())
else:
    entry = parser["Nemo Action"]
    for key in ("Name", "Exec", "Selection", "Extensions"):
        if not entry.get(key):
            problems.append("no " + key)
    expected = {"verify": ("Verify with Checkwell", "sfv;"), "search": ("Search with Checkwell", "dir;")}
    name, extensions = expected[action]
    if entry.get("Name") != name or entry.get("Extensions") != extensions:
        problems.append("Name or Extensions")
    if not entry.get("Exec", "").startswith("checkwell "):
        problems.append("Exec")
for problem in problems:
    print("file-manager actions: %s: %s" % (path, problem))
sys.exit(1 if problems else 0)
PY
done

# Nautilus (nautilus-python): the extension must at least compile.
file=$root/usr/share/nautilus-python/extensions/checkwell.py
if [ -f "$file" ]; then
  cache=$(mktemp -d)
  PYTHONPYCACHEPREFIX=$cache python3 -m py_compile "$file" || fail "$file does not compile"
  rm -rf "$cache"
  grep -q '"Verify with Checkwell"' "$file" && grep -q '"Search with Checkwell"' "$file" ||
    fail "Nautilus: entry names"
else
  fail "missing $file"
fi

# Thunar keeps custom actions per user; the package offers them to copy.
file=$root/usr/share/doc/checkwell/thunar-uca.xml
if [ -f "$file" ]; then
  xmllint --noout "$file" || fail "$file is not XML"
  [ "$(xmllint --xpath 'count(/actions/action)' "$file")" = 2 ] || fail "Thunar: two actions"
else
  fail "missing $file"
fi

[ $status -eq 0 ] && echo "file-manager actions check passed"
exit $status

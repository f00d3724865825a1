#!/bin/bash
# The reference tool on a small assembly of its own (two families, a type split over both): the
# pages it writes are the same bytes each time, its check passes on them and fails naming the page
# that was edited, removed or added by hand, and fails naming a public member without a comment;
# the compiler, with the build's flags, refuses that member too.
#   host_api_reference_check.sh MCS MONO TOOL [DOC_FLAGS...]
set -u
mcs=$1
mono=$2
tool=$3
shift 3
doc_flags=("$@")
work=$(mktemp -d /tmp/hm-reference.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
passed=0

mkdir -p "$work/src"
cat >"$work/src/Alpha.cs" <<'EOF'
// The alpha family: counters.
namespace Fixture {
    /// <summary>Counts up.</summary>
    public sealed partial class Counter {
        /// <summary>The count so far.</summary>
        public int count { get { return n; } }
        int n;
        /// <summary>Adds <paramref name="by"/> to the count.</summary>
        /// <param name="by">How much, at least 0.</param>
        /// <returns>The new count.</returns>
        public int Add(int by) { n += by; return n; }
    }
}
EOF
cat >"$work/src/Beta.cs" <<'EOF'
// The beta family: more of the counter, and a kind.
namespace Fixture {
    public sealed partial class Counter {
        /// <summary>Sets the count back to 0.</summary>
        public void Reset() { n = 0; }
    }
    /// <summary>A kind of count.</summary>
    public enum Kind {
        /// <summary>Counted once.</summary>
        Once,
        /// <summary>Counted again and again.</summary>
        Again,
    }
}
EOF

# build NAME: the fixture assembly and its documentation, as the build makes the host API's.
build() {
  "$mcs" -nologo -target:library -doc:"$work/$1.xml" "${@:2}" -out:"$work/$1.dll" "$work"/src/*.cs
}
generate() { "$mono" "$tool" --assembly "$work/$1.dll" --xml "$work/$1.xml" --sources "$work/src" --out "$2"; }
check() { "$mono" "$tool" --check --assembly "$work/$1.dll" --xml "$work/$1.xml" --sources "$work/src" --out "$2"; }

build api "${doc_flags[@]}" >"$work/mcs.txt" 2>&1 || fail "the fixture does not compile: $(cat "$work/mcs.txt")"
generate api "$work/ref" >/dev/null || fail "the pages were not written"
[ "$(ls "$work/ref")" = "$(printf 'Alpha.md\nBeta.md\nREADME.md')" ] || fail "pages: $(ls "$work/ref" | tr '\n' ' ')"
grep -qF '### `Counter.Add(int)`' "$work/ref/Alpha.md" || fail "Add is not on the alpha page"
grep -qF '### `Counter.Reset()`' "$work/ref/Beta.md" || fail "Reset is not on the beta page"
! grep -q 'Reset' "$work/ref/Alpha.md" || fail "Reset is on the alpha page too"
grep -q -- '- `by`: How much, at least 0.' "$work/ref/Alpha.md" || fail "the parameter is not described"
grep -q -- 'Adds `by` to the count.' "$work/ref/Alpha.md" || fail "the summary does not name the parameter"
grep -q '^The alpha family: counters.$' "$work/ref/Alpha.md" || fail "the file's opening comment is not the page's introduction"
grep -q '| \[Beta\](Beta.md) | `Counter`, `Kind` |' "$work/ref/README.md" || fail "the index does not list the beta family"
check api "$work/ref" >/dev/null || fail "the check fails on the pages just written"
cp -r "$work/ref" "$work/again"
generate api "$work/again" >/dev/null && diff -r "$work/ref" "$work/again" >/dev/null || fail "a second run writes other bytes"
passed=$((passed + 1))

# A page changed, removed or added by hand: the check names it and says how to regenerate.
while IFS='|' read -r what change expected; do
  expected=${expected//\$work/$work}
  rm -rf "$work/case" && cp -r "$work/ref" "$work/case"
  (cd "$work/case" && eval "$change")
  if check api "$work/case" >"$work/out.txt" 2>&1; then fail "$what: the check passed"; fi
  grep -qF "$expected" "$work/out.txt" || fail "$what: expected \"$expected\" in: $(cat "$work/out.txt")"
  grep -qF "regenerate it with: cmake --build build --target host_api_reference" "$work/out.txt" ||
    fail "$what: the check does not say how to regenerate"
  # Writing brings the pages back to what the sources give, the extra page gone.
  generate api "$work/case" >/dev/null && diff -r "$work/ref" "$work/case" >/dev/null || fail "$what: not regenerated"
  passed=$((passed + 1))
done <<'EOF'
an edited page|sed -i 's/Counts up/Counts down/' Alpha.md|stale page: $work/case/Alpha.md differs from what the sources give
a removed page|rm Beta.md|stale page: $work/case/Beta.md is missing
a page of no family|echo '# Gamma' > Gamma.md|stale page: $work/case/Gamma.md belongs to no family
an edited index|sed -i 's/Alpha/Alfa/' README.md|stale page: $work/case/README.md differs
EOF

# A public member without a comment (and one with an empty summary): the check names both, and
# the compiler with the build's flags refuses the first.
sed -i 's|/// <summary>Sets the count back to 0.</summary>|public void Clear() { n = 0; }\n        /// <summary> </summary>|' "$work/src/Beta.cs"
build bare >"$work/mcs.txt" 2>&1 || fail "the fixture without flags does not compile: $(cat "$work/mcs.txt")"
if check bare "$work/ref" >"$work/out.txt" 2>&1; then fail "the check passed with an undocumented member"; fi
grep -qF "missing documentation comment: Fixture.Counter.Clear" "$work/out.txt" || fail "Clear is not named: $(cat "$work/out.txt")"
grep -qF "missing documentation comment: Fixture.Counter.Reset" "$work/out.txt" || fail "Reset is not named: $(cat "$work/out.txt")"
passed=$((passed + 1))
if [ ${#doc_flags[@]} -gt 0 ]; then
  if build strict "${doc_flags[@]}" >"$work/mcs.txt" 2>&1; then fail "the compiler took an undocumented member"; fi
  grep -q "CS1591.*Fixture.Counter.Clear" "$work/mcs.txt" || fail "the compiler does not name Clear: $(cat "$work/mcs.txt")"
  passed=$((passed + 1))
fi

echo "$passed passed, 0 failed"

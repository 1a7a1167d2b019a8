#!/usr/bin/env bash
# Drafts the release-notes section of a version from the commit messages since the last one, to
# be edited by hand into docs/release-notes.md (a list of what a user notices, not of commits).
#   tools/release-notes.sh [SINCE]   SINCE: a commit or tag; default the newest tag v*, or the
#                                    whole history when there is none
# Follows the first parent, so that a landed branch shows as its merge's summary, and leaves
# out the merges of main into a branch.
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(head -n1 VERSION)
since=${1:-$(git describe --tags --abbrev=0 --match 'v*' 2>/dev/null || true)}
range=HEAD
[ -n "$since" ] && range="$since..HEAD"
echo "## $version ($(date -u -d "@$(git log -1 --format=%ct)" +%Y-%m-%d))"
echo
git log --first-parent --format='%s' "$range" |
  grep -vE "^Merge (branch '?main'?|main|remote-tracking branch)( |$)" |
  sed -E 's/^Merge:? //; s/^./\U&/; s/^/- /'

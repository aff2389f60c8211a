#!/usr/bin/env bash
# The viewer's folders depend one way: app -> ui -> session -> net, with video below its users.
# Fails, naming each offending line, when a lower folder includes a header of a higher one.
set -u
root=${1:?source folder}
status=0
check() { # folder, forbidden include prefixes...
  local dir=$1; shift
  for prefix in "$@"; do
    if hits=$(grep -rnE "#include \"cast/${prefix}/" "$root/cast/$dir" --include='*.cpp' --include='*.h'); then
      echo "cast/$dir must not include cast/$prefix:"; echo "$hits"; status=1
    fi
  done
}
check ui app
check session app ui
check net app ui session video
check video app ui session
exit $status

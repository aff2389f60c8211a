#!/usr/bin/env bash
# Every value the shell puts into a query or form goes in through addFormField (shell/app/form_fields.h):
# QUrlQuery::addQueryItem alone reads a typed "%41" as an escape and leaves '+' to become a blank.
# Fails, naming each offending line, when shell code calls addQueryItem anywhere else.
set -u
root=${1:?source folder}
if hits=$(grep -rn "addQueryItem" "$root/shell" --include='*.cpp' --include='*.h' | grep -v "^$root/shell/app/form_fields.cpp:"); then
  echo "shell code must add query and form values with addFormField:"; echo "$hits"; exit 1
fi
exit 0

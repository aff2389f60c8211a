#!/usr/bin/env bash
# Every reply of a signed-in session is taken through AppController::onSessionReply
# (shell/app/session_reply.cpp), which drops a reply whose session has ended or whose request a newer one
# of its kind replaced. Only replies that belong to no session take their finished signal themselves: the
# update manifest and package, the sign-ins and the requests made while signed out, and the thumbnail
# streams, which their item owns. Fails, naming each offending line, when shell code connects a reply's
# finished signal anywhere else.
set -u
root=${1:?source folder}
cd "$root" || exit 2
outside='^shell/(app/(session_reply|update_check|update_package|login|sms_login)|devices/mjpeg_thumb_item)\.cpp:'
if hits=$(grep -rnE '(QNetworkReply|QNetworkAccessManager)::finished|SIGNAL\( *finished' shell \
  --include='*.cpp' --include='*.h' | grep -vE "$outside"); then
  echo "shell code must take a session's replies through AppController::onSessionReply:"; echo "$hits"; exit 1
fi
exit 0

#!/usr/bin/env bash
# The relay client library exports exactly its 17 functions, as text symbols.
set -euo pipefail
lib="$1"
expected="Disconnection Init RegistConnectionCallback RegistDisconnectionCallback RegistPartnerStateCallback
RegistReceivedFileCallback RegistRebuffMsgCallback RegistSyncAllowMsgCallback RegistSyncCompleteCallback
RegistSyncStartCallback SendAllowMsg SendFile SendState SendSyncComplete SendSyncStart SetReceiveFile Terminate"
want=$(echo $expected | tr ' ' '\n' | sort)
all=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
text=$(nm -D --defined-only "$lib" | awk '$2 == "T" {print $3}' | sort)
if [ "$all" != "$want" ] || [ "$text" != "$want" ]; then
  echo "exported symbols differ:"
  diff <(echo "$want") <(nm -D --defined-only "$lib" | awk '{print $2, $3}' | sort -k2) || true
  exit 1
fi
echo "17 exports, nothing else"

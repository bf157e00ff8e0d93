#!/usr/bin/env bash
# SPDX-License-Identifier: Zlib
# SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#
# Runs the collector's TLS example (tools/collector/examples/nginx-tls.conf) as it stands,
# only its addresses and certificate paths changed, with a private nginx and a collector on
# loopback: health and readiness, a preflight of a listed origin, and a packet the collector
# refuses all come back through HTTPS with the collector's own answers. Needs nginx, openssl
# and curl (scripts/setup.sh); starts and stops its own processes only.
#   scripts/check_tls_proxy.sh [BUILD_DIR]   (default build/debug)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/debug}
collector="$build/tools/collector/noteblitz-collector"
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[[ -x $nginx ]] || { echo "check_tls_proxy: nginx is not installed (scripts/setup.sh)" >&2; exit 1; }
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check_tls_proxy: $*" >&2; [[ -f $work/error.log ]] && cat "$work/error.log" >&2; exit 1; }

# Two free loopback ports, from the kernel.
read -r cport tport < <(python3 -c 'import socket
s=[socket.socket() for _ in range(2)]
[x.bind(("127.0.0.1",0)) for x in s]
print(*[x.getsockname()[1] for x in s])')

openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

"$collector" serve --port "$cport" --store "sqlite:$work/c.db" --cors-origin https://play.example.org \
  >"$work/collector.log" 2>&1 &
pids+=($!)

sed -e "s|server 127.0.0.1:8790;|server 127.0.0.1:$cport;|" \
    -e "s|listen 443 ssl;|listen 127.0.0.1:$tport ssl;|" \
    -e "s|/etc/letsencrypt/live/reports.example.org/fullchain.pem|$work/cert.pem|" \
    -e "s|/etc/letsencrypt/live/reports.example.org/privkey.pem|$work/key.pem|" \
    tools/collector/examples/nginx-tls.conf >"$work/site.conf"
grep -q "127.0.0.1:$tport ssl" "$work/site.conf" && grep -q "$work/cert.pem" "$work/site.conf" ||
  fail "the example's listen or certificate lines changed; update this script"
mkdir -p "$work/tmp"
cat >"$work/nginx.conf" <<EOF
daemon off;
pid $work/nginx.pid;
error_log $work/error.log;
events {}
http {
  access_log $work/access.log;
  client_body_temp_path $work/tmp/body;
  proxy_temp_path $work/tmp/proxy;
  fastcgi_temp_path $work/tmp/fastcgi;
  uwsgi_temp_path $work/tmp/uwsgi;
  scgi_temp_path $work/tmp/scgi;
  include $work/site.conf;
}
EOF
"$nginx" -t -p "$work" -c "$work/nginx.conf" >/dev/null 2>"$work/test.log" || { cat "$work/test.log"; fail "nginx -t refused the example"; }
"$nginx" -p "$work" -c "$work/nginx.conf" 2>>"$work/error.log" &
pids+=($!)

https() { curl -sS --cacert "$work/cert.pem" --max-time 5 "$@"; }
for _ in $(seq 50); do
  https -o /dev/null "https://127.0.0.1:$tport/healthz" 2>/dev/null && break
  sleep 0.1
done
[[ $(https "https://127.0.0.1:$tport/healthz") == ok ]] || fail "/healthz did not answer ok through TLS"
[[ $(https "https://127.0.0.1:$tport/readyz") == ready ]] || fail "/readyz did not answer ready through TLS"
headers=$(https -o /dev/null -D - -X OPTIONS -H 'Origin: https://play.example.org' \
  -H 'Access-Control-Request-Method: POST' "https://127.0.0.1:$tport/c/" | tr -d '\r')
grep -q '^HTTP/1.1 204' <<<"$headers" || fail "the preflight was not answered 204: $headers"
grep -qi '^Access-Control-Allow-Origin: https://play.example.org$' <<<"$headers" || fail "no CORS header through the proxy"
status=$(https -o "$work/reply" -w '%{http_code}' --data-binary 'not a packet' "https://127.0.0.1:$tport/c/")
[[ $status == 400 ]] && grep -q 'result=0' "$work/reply" || fail "a bad packet came back as $status, not the collector's 400"
[[ $(https -o /dev/null -w '%{http_code}' "https://127.0.0.1:$tport/anything") == 404 ]] || fail "other paths reach the collector"
grep -q "rejected" "$work/collector.log" || fail "the collector never saw the packet"
echo "check_tls_proxy: the example passes health, readiness, a preflight and a packet through TLS"

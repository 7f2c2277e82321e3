#!/bin/sh
# A CUPS server of the tests' own: its configuration, spool, cache, state and logs in DIR, its
# only listener a socket in DIR (never the machine's port 631 or /run/cups), and one cups-pdf
# queue, tvxpdf, that writes its PDFs into DIR/pdf.
#
#   private_cupsd.sh start DIR   starts it; prints the socket path (for CUPS_SERVER) on success
#   private_cupsd.sh stop DIR    stops it and removes what it placed outside DIR
#
# Exit status 77 when it cannot run here (no cupsd or cups-pdf, not root, cupsd would not start).
set -u
action=$1
dir=$2
skip() { echo "$*" >&2; exit 77; }

# cups-pdf reads its settings from a fixed folder only; the queue's device URI names a file of
# our own there (cups-pdf:/NAME reads cups-pdf-NAME.conf), which points every path into DIR.
cups_pdf_conf_dir=/etc/cups

if [ "$action" = stop ]; then
  if [ -f "$dir/cupsd.pid" ]; then
    pid=$(cat "$dir/cupsd.pid")
    kill -TERM "$pid" 2>/dev/null
    i=0
    while kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    kill -KILL "$pid" 2>/dev/null
    rm -f "$dir/cupsd.pid"
  fi
  [ -f "$dir/pdf-conf-name" ] && rm -f "$cups_pdf_conf_dir/cups-pdf-$(cat "$dir/pdf-conf-name").conf"
  exit 0
fi

"$(dirname "$0")/../machine_tests.sh" "writing a cups-pdf settings file under /etc/cups" >&2 || exit 77
command -v cupsd >/dev/null 2>&1 || [ -x /usr/sbin/cupsd ] || skip "cupsd is not installed"
[ -x /usr/lib/cups/backend/cups-pdf ] || skip "cups-pdf is not installed"
[ "$(id -u)" -eq 0 ] || skip "a private cupsd with cups-pdf needs root (cups-pdf runs as root)"
[ -w "$cups_pdf_conf_dir" ] || skip "$cups_pdf_conf_dir is not writable"
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -f "$ppd" ] || skip "the cups-pdf PPD is missing"

# The filters run as the unprivileged user lp: every folder they pass through must be open.
chmod 755 "$dir"
mkdir -p "$dir/conf" "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$dir/tmp" "$dir/pdf" "$dir/pdfspool"
chmod 1777 "$dir/tmp" "$dir/pdfspool"
chmod 755 "$dir/pdf"
socket="$dir/cups.sock"
name="tvx-$(basename "$dir")-$$"
printf '%s\n' "$name" >"$dir/pdf-conf-name"

cat >"$dir/conf/cupsd.conf" <<CONF
Listen $socket
Browsing Off
WebInterface No
LogLevel warn
ErrorPolicy abort-job
DefaultAuthType None
DefaultPolicy open
<Policy open>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
<Location />
  Order allow,deny
  Allow all
</Location>
CONF
cat >"$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
ServerBin /usr/lib/cups
DataDir /usr/share/cups
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
Sandboxing Relaxed
CONF
cat >"$cups_pdf_conf_dir/cups-pdf-$name.conf" <<CONF
Out $dir/pdf
AnonDirName $dir/pdf
Spool $dir/pdfspool
GSTmp $dir/tmp
Log $dir/log
UserPrefix
Grp root
LogType 3
CONF

cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
echo $! >"$dir/cupsd.pid"
logs() { tail -n 5 "$dir/log/cupsd.out" "$dir/log/error_log" "$dir/log/lpadmin.out" 2>/dev/null | tr '\n' ' '; }
# A cupsd that ends at once cannot run here (no permission to do what it must); one that is still
# starting after a minute, or a queue that cannot be added, is a fault and fails the test.
i=0
until CUPS_SERVER="$socket" lpstat -r >/dev/null 2>&1; do
  i=$((i + 1))
  if ! kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then
    "$0" stop "$dir"
    skip "cupsd would not start: $(logs)"
  fi
  if [ $i -gt 600 ]; then
    echo "cupsd did not answer within a minute: $(logs)" >&2
    "$0" stop "$dir"
    exit 1
  fi
  sleep 0.1
done
i=0
until CUPS_SERVER="$socket" lpadmin -p tvxpdf -E -v "cups-pdf:/$name" -P "$ppd" >"$dir/log/lpadmin.out" 2>&1; do
  i=$((i + 1))
  if [ $i -ge 5 ]; then
    echo "the cups-pdf queue could not be added: $(logs)" >&2
    "$0" stop "$dir"
    exit 1
  fi
  sleep 1
done
echo "$socket"

#!/bin/sh
# Tests that change this machine (a package installed with apt-get, files written under /etc) run
# only where that is wanted: in CI (CI set) or when asked with TVX_MACHINE_TESTS=1. Elsewhere they
# are skipped, with exit status 77 and a line saying why.
#   machine_tests.sh WHAT                 ends 0 when such tests may run, else 77
#   machine_tests.sh WHAT COMMAND [ARG]   runs COMMAND when they may, else ends 77
# WHAT says how the test changes the machine, for the line.
what=$1
shift
case "${CI:-}" in
  "" | false | 0) ci= ;;
  *) ci=yes ;;
esac
if [ -z "$ci" ] && [ "${TVX_MACHINE_TESTS:-}" != 1 ]; then
  echo "SKIPPED: $what changes this machine; it runs in CI or with TVX_MACHINE_TESTS=1"
  exit 77
fi
[ $# -eq 0 ] || exec "$@"

#!/usr/bin/env bash
# The bytes a download fetches to finish after it was killed at about half, against the
# archive's size (goal: at most 1.1): the installer's download is started from the fake code
# host on 127.0.0.1, killed with SIGKILL once its partial file holds half the archive, and run
# again, which resumes it. Prints the median ratio over the rounds.
# Usage: bench/resume_download.sh BUILD_DIR [ROUNDS] [MEGABYTES]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
rounds=${2:-5}
megabytes=${3:-200}
driver=$build/bench/unpack_download
server=$build/tests/fake_host_main
built "$driver" "$server"
mkdir -p "$work/srv/owner/name/archive"
head -c $((megabytes * 1000000)) /dev/urandom >"$work/srv/owner/name/archive/ref.zip"

python3 - "$driver" "$server" "$work" "$rounds" <<'PY'
import os, signal, statistics, subprocess, sys, time
driver, server, work, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
size = os.path.getsize(os.path.join(work, 'srv/owner/name/archive/ref.zip'))
srv = subprocess.Popen([server, os.path.join(work, 'srv')], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
url = srv.stdout.readline().strip() + 'owner/name/archive/ref.zip'
part = os.path.join(work, 'ref.zip.part')
env = dict(os.environ, KEEP_PART='1')
ratios = []
for r in range(rounds):
    for p in (part, part + '.json'):
        if os.path.exists(p):
            os.remove(p)
    first = subprocess.Popen([driver, 'download', url, part], env=env, stderr=subprocess.DEVNULL)
    while first.poll() is None and (not os.path.exists(part) or os.path.getsize(part) < size // 2):
        time.sleep(0.0005)
    first.send_signal(signal.SIGKILL)
    first.wait()
    cut = os.path.getsize(part)
    again = subprocess.run([driver, 'download', url, part], env=env, capture_output=True, text=True)
    if again.returncode != 0:
        sys.exit('resume failed: ' + again.stderr)
    fetched = int(again.stderr.split()[-1])
    ratios.append((cut + fetched) / size)
    print('round %d: killed at %.0f%%, fetched %d of %d bytes on resuming' % (r + 1, 100 * cut / size, fetched, size))
srv.stdin.close()
srv.wait()
print('bytes fetched to finish a download killed at about half / archive size: median %.3f (goal <= 1.1)'
      % statistics.median(ratios))
PY

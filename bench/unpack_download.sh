#!/usr/bin/env bash
# Times the installer's unpacking against `unzip -q` and its download against `curl -o` (HTTP and
# HTTPS from the fake code host on 127.0.0.1), alternating them in one run, on one large archive
# made the way the code host makes it (`git archive --format=zip --prefix=name-ref/`).
# Prints medians, the ratios, and the peak memory of each.
# Usage: bench/unpack_download.sh BUILD_DIR [ROUNDS] [FILES] [MEGABYTES]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
rounds=${2:-5}
files=${3:-20000}
megabytes=${4:-200}
driver=$build/bench/unpack_download
measured=$build/bench/measured
server=$build/tests/fake_host_main
built "$driver" "$measured" "$server"

echo "making a tree of $files files, about $megabytes MB"
python3 - "$work/tree" "$files" "$megabytes" <<'EOF'
import os, random, sys
root, files, mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(7)
words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz_') for _ in range(rng.randint(2, 12))) for _ in range(4000)]
budget = mb * 1_000_000
per = budget // files
for i in range(files):
    d = os.path.join(root, 'src', 'm%03d' % (i // 400), 'p%02d' % (i // 40 % 10))
    os.makedirs(d, exist_ok=True)
    size = max(64, int(rng.expovariate(1 / per)))
    if i % 25 == 0:  # assets that do not compress
        data = rng.randbytes(size)
        name = 'asset%05d.bin' % i
    else:
        line = lambda: '    ' + ' '.join(rng.choice(words) for _ in range(rng.randint(3, 12))) + ';\n'
        out, n = [], 0
        while n < size:
            s = line(); out.append(s); n += len(s)
        data = ''.join(out).encode()
        name = 'file%05d.c' % i
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)
    if i % 500 == 0:
        os.chmod(os.path.join(d, name), 0o755)
EOF
git -C "$work/tree" init -q
git -C "$work/tree" add -A
git -C "$work/tree" -c gc.auto=0 -c maintenance.auto=false -c user.name=bench -c user.email=bench@localhost commit -qm tree
mkdir -p "$work/srv/owner/name/archive" "$work/tmp"
zip=$work/srv/owner/name/archive/ref.zip
git -C "$work/tree" archive --format=zip --prefix=name-ref/ HEAD >"$zip"
rm -rf "$work/tree"
echo "archive: $(unzip -Z1 "$zip" | wc -l) entries, $(( $(stat -c %s "$zip") / 1000000 )) MB packed," \
  "$(unzip -Zt "$zip" | awk '{print int($3/1000000)}') MB unpacked"

python3 - "$driver" "$measured" "$server" "$zip" "$work" "$rounds" <<'EOF'
import os, shutil, statistics, subprocess, sys
driver, measured, server, zip_path, work = sys.argv[1:6]
rounds = int(sys.argv[6])
# The driver keeps its partial file as curl keeps its output: each is removed before the next run,
# outside the time, since removing a large file is no part of downloading it.
env = dict(os.environ, TMPDIR=os.path.join(work, 'tmp'), KEEP_PART='1')

def run(cmd):
    p = subprocess.run([measured] + cmd, env=env, capture_output=True, text=True)
    if p.returncode != 0:
        sys.exit('failed: %s\n%s' % (' '.join(cmd), p.stderr))
    took, peak = p.stdout.split()
    return float(took), int(peak) / 1024

def compare(title, ours, theirs, before=lambda: None):
    times = {'ours': [], 'theirs': []}
    peaks = {'ours': 0, 'theirs': 0}
    for r in range(rounds + 1):  # the first round warms the caches and is not counted
        order = [('ours', ours), ('theirs', theirs)]
        if r % 2:
            order.reverse()
        for who, cmd in order:
            before()
            t, m = run(cmd)
            if r > 0:
                times[who].append(t)
                peaks[who] = max(peaks[who], m)
    a, b = statistics.median(times['ours']), statistics.median(times['theirs'])
    print('%-34s ours %6.3f s (peak %5.1f MB)   theirs %6.3f s (peak %5.1f MB)   ratio %.2f'
          % (title, a, peaks['ours'], b, peaks['theirs'], a / b))

dest = os.path.join(work, 'dest')
clear = lambda: shutil.rmtree(dest, ignore_errors=True)
compare('unpack: unzip vs unzip -q', [driver, 'unzip', zip_path, dest], ['unzip', '-q', '-o', zip_path, '-d', dest], clear)
clear()

for scheme in ['http', 'https']:
    args = [server, os.path.join(work, 'srv')] + (['https'] if scheme == 'https' else [])
    srv = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    web = srv.stdout.readline().strip()
    cert = srv.stdout.readline().strip() if scheme == 'https' else None
    url = web + 'owner/name/archive/ref.zip'
    out = os.path.join(work, 'curl.zip')
    part = os.path.join(work, "tmp", "ours.part")
    ours = [driver, "download", url, part] + ([cert] if cert else [])
    theirs = ['curl', '-s', '-f', '-o', out, url] + (['--cacert', cert] if cert else [])
    drop = lambda: [os.remove(f) for f in (out, part, part + '.json') if os.path.exists(f)]
    compare('download %-5s: ours vs curl -o' % scheme, ours, theirs, drop)
    srv.stdin.close()
    srv.wait()
EOF

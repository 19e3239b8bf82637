#!/usr/bin/env bash
# Memory of a windowed autoplay game under Xvfb: VmRSS every 10 s and VmHWM at the end.
# Usage: bench/scripts/window_rss.sh BINARY RENDERER SECONDS   (RENDERER: gl or software)
set -euo pipefail
bin=${1:?binary}; renderer=${2:?gl or software}; seconds=${3:-60}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat >"$dir/run.sh" <<INNER
#!/usr/bin/env bash
SDL_AUDIODRIVER=dummy "$bin" --autoplay --seed 7 --renderer "$renderer" --seconds "$seconds" \
    --save-dir "$dir/save" --log-level error >"$dir/out" 2>&1 &
pid=\$!
last=""
t=0
while kill -0 \$pid 2>/dev/null; do
    sleep 1; t=\$((t + 1))
    s=\$(grep -E 'VmRSS|VmHWM' /proc/\$pid/status 2>/dev/null | tr -s ' \t' ' ' | tr '\n' ' ') || true
    [ -n "\$s" ] && last="\$s"
    if [ \$((t % 10)) = 0 ] && [ -n "\$s" ]; then echo "t=\${t}s \$s"; fi
done
echo "final: \$last"
INNER
chmod +x "$dir/run.sh"
xvfb-run -a -s "-screen 0 1920x1200x24" "$dir/run.sh"

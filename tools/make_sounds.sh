#!/usr/bin/env bash
# Makes every sound clip of the game from nothing: sox synthesises the effects and the
# four music loops, espeak-ng speaks the piece voices (their "voice" text in data/skins.json).
# Writes OGG Vorbis under assets/sounds/ and the clip table assets/sounds/index.json.
# Safe to run again: the output is rebuilt from scratch and comes out the same every time
# (sox runs with its fixed random seed).
#
#   tools/make_sounds.sh            build everything
#   tools/make_sounds.sh --check    only tell whether sox, espeak-ng, python3 and bc are usable
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT="$ROOT/assets/sounds"
SKINS="$ROOT/data/skins.json"

FX_RATE=22050      # effects and voices
MUSIC_RATE=44100   # music loops
FX_QUALITY=3       # Vorbis quality (-1 .. 10)
MUSIC_QUALITY=2
VOICE_QUALITY=2

die() { echo "make_sounds: $*" >&2; exit 1; }

for tool in sox soxi espeak-ng python3 bc; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is missing (apt-get install -y sox libsox-fmt-all espeak-ng python3 bc)"
done
sox -h 2>/dev/null | grep -qw ogg || die "sox cannot write OGG (apt-get install -y libsox-fmt-all)"
[[ -f "$SKINS" ]] || die "missing $SKINS"
if [[ "${1:-}" == "--check" ]]; then echo "make_sounds: tools ready"; exit 0; fi

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

# -R: fixed random seed, so noise and plucks are the same on every run.
S() { sox -R -V1 "$@"; }

# SoundType values 0..43, in declared order.
SOUND_TYPES=(
    BGHome BGAnimal BGFruit BGEmoji AFK SFXButton SFXCatShuffle CrossHair Crown Drop
    Laser Limit Merge NewPopup SFXPopup ResultPopup Score SwitchEmoji CoinClaim
    SFX_Balerina_Capucina SFX_Bombardiro_Crocodiro SFX_Boneca_Ambalabu SFX_Brr_Brr_Patapim
    SFX_Burbaloni_Luliloli SFX_Capuccino_Assassino SFX_Chimpanzini_Bananini SFX_Lirily_Larila
    SFX_Tralalero_Tralala SFX_Trulimero_Trulicina SFX_Tung_Tung_Sahur SFX_U_Din
    Blueberrinni_Octopussini Bobrito_Bandito Bombombini_Gusini Cocofanto_Elefanto
    Crocodildo_Penisini Frigo_Camelo Girafa_Celestre Glorbo_Fruttodrillo
    La_Vaca_Saturno_Saturnita Rhino_Toasterino Sigma_Boy Ta_Ta_Ta_Ta_Ta_Ta_Ta_Ta_Ta_Ta_Ta_Sahur
    None
)
(( ${#SOUND_TYPES[@]} == 44 )) || die "SoundType table has ${#SOUND_TYPES[@]} entries, expected 44"

rm -rf "$OUT/fx" "$OUT/music" "$OUT/voice"
mkdir -p "$OUT/fx" "$OUT/music" "$OUT/voice"

# ---------------------------------------------------------------------------------------------
# Effects. Each maker writes a float WAV at FX_RATE to $1; fx_encode trims, normalises, encodes.
# ---------------------------------------------------------------------------------------------

R=44100            # effects are made at 44.1 kHz (sox's pluck needs it) and encoded at FX_RATE
gen() { local out=$1; shift; S -r "$R" -n -e floating-point -b 32 "$out" "$@"; }
# mix OUT IN... (inputs may be "file@seconds" to start later)
mix() {
    local out=$1; shift
    local args=() i=0 f at
    for spec in "$@"; do
        f=${spec%@*}; at=0
        [[ "$spec" == *@* ]] && at=${spec#*@}
        S "$f" "$TMP/mix_$i.wav" pad "$at" 0
        args+=("$TMP/mix_$i.wav"); i=$((i + 1))
    done
    if (( ${#args[@]} == 1 )); then cp "${args[0]}" "$out"; else S -m "${args[@]}" "$out"; fi
}
fx_encode() {  # fx_encode WAV NAME PEAK_DB
    S "$1" -r "$FX_RATE" -c 1 -C "$FX_QUALITY" "$OUT/fx/$2.ogg" highpass 30 gain -n "${3:--1}" fade q 0.002 0 0.01
}

fx_AFK() {  # a soft two-note "still there?" chime
    gen "$TMP/a1.wav" synth 0.9 sine E6 sine E5 remix - fade l 0.005 0.9 0.85 gain -6
    gen "$TMP/a2.wav" synth 1.2 sine C6 sine C5 remix - fade l 0.005 1.2 1.15 gain -6
    mix "$TMP/a.wav" "$TMP/a1.wav" "$TMP/a2.wav@0.35"
    S "$TMP/a.wav" "$1" pad 0 0.4 reverb 40 50 60
}
fx_SFXButton() {  # short rounded pop
    gen "$TMP/b1.wav" synth 0.07 sine 1300:650 fade q 0.002 0.07 0.06
    gen "$TMP/b2.wav" synth 0.03 pinknoise highpass 2500 fade q 0.001 0.03 0.028 gain -18
    mix "$1" "$TMP/b1.wav" "$TMP/b2.wav"
}
fx_SFXCatShuffle() {  # a meow, then a whoosh
    gen "$TMP/m1.wav" synth 0.16 sawtooth 520:880 sawtooth 1040:1760 remix -
    gen "$TMP/m2.wav" synth 0.34 sawtooth 880:500 sawtooth 1760:1000 remix -
    S "$TMP/m1.wav" "$TMP/m2.wav" "$TMP/m.wav" lowpass 2400 lowpass 2400 highpass 350 tremolo 7 25 fade h 0.05 0.5 0.2 gain -3
    gen "$TMP/w.wav" synth 0.6 pinknoise band 1500 1000 tremolo 3 60 fade h 0.2 0.6 0.35 gain -4
    mix "$TMP/c.wav" "$TMP/m.wav" "$TMP/w.wav@0.35"
    S "$TMP/c.wav" "$1" reverb 20 50 40
}
fx_CrossHair() {  # lock-on blips
    gen "$TMP/x1.wav" synth 0.05 square 1500 fade q 0.002 0.05 0.02 gain -10
    gen "$TMP/x2.wav" synth 0.12 square 2000 fade q 0.002 0.12 0.08 gain -10
    mix "$1" "$TMP/x1.wav" "$TMP/x1.wav@0.09" "$TMP/x2.wav@0.18"
}
fx_Crown() {  # sparkling rise into a bright chord
    local parts=() t=0 n
    for n in C6 E6 G6 C7 E7; do
        gen "$TMP/cr_$n.wav" synth 0.5 sine "$n" fade l 0.002 0.5 0.48 gain -6
        parts+=("$TMP/cr_$n.wav@$t"); t=$(echo "$t + 0.06" | bc)
    done
    gen "$TMP/crc.wav" synth 1.2 pluck C5 pluck E5 pluck G5 pluck C6 remix - fade q 0.005 1.2 0.9
    mix "$TMP/cr.wav" "${parts[@]}" "$TMP/crc.wav@0.3"
    S "$TMP/cr.wav" "$1" pad 0 0.3 reverb 50 50 70
}
fx_Drop() {  # soft falling "whup" with a little thud
    gen "$TMP/d1.wav" synth 0.18 sine 560:170 fade q 0.003 0.18 0.13
    gen "$TMP/d2.wav" synth 0.07 brownnoise lowpass 500 fade q 0.002 0.07 0.06 gain -6
    mix "$1" "$TMP/d1.wav" "$TMP/d2.wav"
}
fx_Laser() {  # classic zap with an echo
    gen "$TMP/l1.wav" synth 0.38 square 2200:140 fade q 0.002 0.38 0.2 gain -8
    gen "$TMP/l2.wav" synth 0.38 sine 1900:120 fade q 0.002 0.38 0.2
    mix "$TMP/l.wav" "$TMP/l1.wav" "$TMP/l2.wav"
    S "$TMP/l.wav" "$1" pad 0 0.3 echo 0.8 0.6 70 0.35
}
fx_Limit() {  # gentle two-tone warning, twice
    gen "$TMP/w1.wav" synth 0.2 triangle A4 triangle A5 remix - fade q 0.01 0.2 0.05
    gen "$TMP/w2.wav" synth 0.2 triangle F4 triangle F5 remix - fade q 0.01 0.2 0.05
    gen "$TMP/w3.wav" synth 0.4 triangle F4 triangle F5 remix - fade q 0.01 0.4 0.25
    S "$TMP/w1.wav" "$TMP/w2.wav" "$TMP/w1.wav" "$TMP/w3.wav" "$1" tremolo 12 30
}
fx_Merge() {  # bubbly bloop and a tiny ding
    gen "$TMP/g1.wav" synth 0.15 sine 240:880 fade q 0.004 0.15 0.06
    gen "$TMP/g2.wav" synth 0.35 pluck E6 fade q 0.002 0.35 0.3 gain -4
    mix "$TMP/g.wav" "$TMP/g1.wav" "$TMP/g2.wav@0.08"
    S "$TMP/g.wav" "$1" reverb 20 50 30
}
fx_NewPopup() {  # ta-da
    gen "$TMP/n1.wav" synth 0.18 pluck G4 pluck C5 pluck E5 remix - fade q 0.003 0.18 0.08
    gen "$TMP/n2.wav" synth 1.0 pluck C5 pluck E5 pluck G5 pluck C6 remix - fade q 0.003 1.0 0.7
    gen "$TMP/n3.wav" synth 0.8 sine C7 fade l 0.003 0.8 0.78 gain -14
    mix "$TMP/n.wav" "$TMP/n1.wav" "$TMP/n2.wav@0.16" "$TMP/n3.wav@0.2"
    S "$TMP/n.wav" "$1" pad 0 0.3 reverb 45 50 60
}
fx_SFXPopup() {  # airy swoop up with a soft note
    gen "$TMP/p1.wav" synth 0.14 sine 380:920 fade h 0.02 0.14 0.08
    gen "$TMP/p2.wav" synth 0.3 pluck A5 fade q 0.002 0.3 0.25 gain -6
    mix "$TMP/p.wav" "$TMP/p1.wav" "$TMP/p2.wav@0.09"
    S "$TMP/p.wav" "$1" reverb 25 50 40
}
fx_ResultPopup() {  # short happy jingle
    local parts=() t=0 n
    for n in G4 C5 E5 G5; do
        gen "$TMP/r_$n.wav" synth 0.3 pluck "$n" fade q 0.002 0.3 0.2
        parts+=("$TMP/r_$n.wav@$t"); t=$(echo "$t + 0.1" | bc)
    done
    gen "$TMP/rc.wav" synth 1.1 pluck C5 pluck E5 pluck G5 pluck C6 sine C6 remix - fade q 0.005 1.1 0.8
    mix "$TMP/r.wav" "${parts[@]}" "$TMP/rc.wav@0.4"
    S "$TMP/r.wav" "$1" pad 0 0.3 reverb 45 50 60
}
fx_Score() {  # a quick run of rising ticks, like a counter
    local parts=() t=0 i f
    for i in 0 1 2 3 4 5 6 7 8 9; do
        f=$((1500 + i * 90))
        gen "$TMP/s_$i.wav" synth 0.025 square "$f" fade q 0.001 0.025 0.02 gain -12
        parts+=("$TMP/s_$i.wav@$t"); t=$(echo "$t + 0.055" | bc)
    done
    mix "$1" "${parts[@]}"
}
fx_SwitchEmoji() {  # swish
    gen "$TMP/sw1.wav" synth 0.22 pinknoise band 2200 1600 fade h 0.08 0.22 0.12
    gen "$TMP/sw2.wav" synth 0.18 sine 700:1500 fade h 0.03 0.18 0.1 gain -10
    mix "$1" "$TMP/sw1.wav" "$TMP/sw2.wav@0.03"
}
fx_CoinClaim() {  # ka-ching
    gen "$TMP/k1.wav" synth 0.08 square B5 fade q 0.002 0.08 0.01 gain -8
    gen "$TMP/k2.wav" synth 0.5 square E6 fade l 0.002 0.5 0.48 gain -8
    gen "$TMP/k3.wav" synth 0.6 sine E7 fade l 0.002 0.6 0.58 gain -16
    mix "$TMP/k.wav" "$TMP/k1.wav" "$TMP/k2.wav@0.08" "$TMP/k3.wav@0.1"
    S "$TMP/k.wav" "$1" lowpass 6000 reverb 20 50 30
}

# peak level per clip in dB (default -1); the buzzy square-wave clips sit lower
declare -A FX_PEAK=([SFXButton]=-4 [Score]=-6 [CrossHair]=-7 [Drop]=-2 [CoinClaim]=-3)
for name in AFK SFXButton SFXCatShuffle CrossHair Crown Drop Laser Limit Merge NewPopup SFXPopup \
            ResultPopup Score SwitchEmoji CoinClaim; do
    "fx_$name" "$TMP/fx_$name.wav"
    fx_encode "$TMP/fx_$name.wav" "$name" "${FX_PEAK[$name]:--1}"
done

# ---------------------------------------------------------------------------------------------
# Music. A small step sequencer: every song is a set of monophonic (or chord) lines, each a list
# of "notes:steps" tokens ("-" is a rest, chords are comma separated), laid end to end at a fixed
# step length in samples so the loop is exact. The mix gets a reverb whose tail is folded back
# onto the start, so the clip loops without a gap or a click.
# ---------------------------------------------------------------------------------------------

MR=$MUSIC_RATE
NOTES="$TMP/notes"
mkdir -p "$NOTES"

# voice KIND NOTES SAMPLES -> path of a cached float WAV of exactly SAMPLES samples
voice_file() {
    local kind=$1 notes=$2 n=$3
    local f="$NOTES/${kind}_${notes//,/_}_$n.wav"
    if [[ ! -f "$f" ]]; then
        local tones=() t secs
        secs=$(echo "scale=6; $n / $MR" | bc)
        if [[ "$notes" == "-" ]]; then
            S -r "$MR" -n -e floating-point -b 32 "$f" trim 0 "${n}s"
            echo "$f"; return
        fi
        IFS=, read -r -a tones <<<"$notes"
        local synth=()
        case $kind in
            pluck)   for t in "${tones[@]}"; do synth+=(pluck "$t"); done ;;
            bell)    for t in "${tones[@]}"; do synth+=(sine "$t" triangle "$t"); done ;;
            marimba) for t in "${tones[@]}"; do synth+=(sine "$t"); done ;;
            steel)   for t in "${tones[@]}"; do synth+=(sine "$t" sine "$t" square "$t"); done ;;
            pad)     for t in "${tones[@]}"; do synth+=(sine "$t" triangle "$t"); done ;;
            bass)    for t in "${tones[@]}"; do synth+=(triangle "$t" sine "$t"); done ;;
            kick|hat|shaker|block) synth=(sine 0) ;;
            *) die "unknown instrument $kind" ;;
        esac
        local env=()
        case $kind in
            pluck)   env=(fade q 0.004 "${n}s" "$(echo "$secs * 0.5" | bc)" gain -3) ;;
            bell)    env=(fade l 0.004 "${n}s" "$(echo "$secs * 0.97" | bc)" gain -4) ;;
            marimba) env=(fade l 0.002 "${n}s" "$(echo "$secs * 0.98" | bc)") ;;
            steel)   env=(lowpass 3500 fade l 0.003 "${n}s" "$(echo "$secs * 0.97" | bc)" gain -2) ;;
            pad)     env=(lowpass 1800 fade h "$(echo "$secs * 0.3" | bc)" "${n}s" "$(echo "$secs * 0.45" | bc)" gain -10) ;;
            bass)    env=(lowpass 900 fade q 0.006 "${n}s" "$(echo "$secs * 0.6" | bc)" gain -1) ;;
        esac
        case $kind in
            kick)
                S -r "$MR" -n -e floating-point -b 32 "$f" synth 0.16 sine 140:45 fade q 0.002 0.16 0.13 gain -2 \
                    pad 0 "$(( n - MR * 16 / 100 ))s" ;;
            hat)
                S -r "$MR" -n -e floating-point -b 32 "$f" synth 0.04 whitenoise highpass 7000 fade q 0.001 0.04 0.035 gain -16 \
                    pad 0 "$(( n - MR * 4 / 100 ))s" ;;
            shaker)
                S -r "$MR" -n -e floating-point -b 32 "$f" synth 0.07 whitenoise band 6000 2500 fade h 0.02 0.07 0.045 gain -18 \
                    pad 0 "$(( n - MR * 7 / 100 ))s" ;;
            block)
                S -r "$MR" -n -e floating-point -b 32 "$f" synth 0.05 sine 1250 sine 1900 remix - fade l 0.001 0.05 0.049 gain -10 \
                    pad 0 "$(( n - MR * 5 / 100 ))s" ;;
            *)
                S -r "$MR" -n -e floating-point -b 32 "$f" synth "${n}s" "${synth[@]}" remix - "${env[@]}" ;;
        esac
    fi
    echo "$f"
}

# line OUT KIND STEP_SAMPLES TOKEN... ; tokens are NOTES:STEPS
line() {
    local out=$1 kind=$2 step=$3; shift 3
    local files=() tok notes steps
    for tok in "$@"; do
        notes=${tok%:*}; steps=${tok##*:}
        files+=("$(voice_file "$kind" "$notes" $(( steps * step )))")
    done
    S "${files[@]}" "$out"
}

# finish_song NAME TOTAL_SAMPLES LINE_WAV@GAIN_DB ...
finish_song() {
    local name=$1 total=$2; shift 2
    local ins=() spec f g i=0
    for spec in "$@"; do
        f=${spec%@*}; g=${spec#*@}
        local len
        len=$(soxi -s "$f")
        (( len == total )) || die "$name: line $f is $len samples long, the song is $total"
        S "$f" "$TMP/song_in_$i.wav" gain "$g"
        ins+=("$TMP/song_in_$i.wav"); i=$((i + 1))
    done
    S -m "${ins[@]}" "$TMP/song_dry.wav"
    # reverb with a 3 s tail, then fold the tail onto the start
    S "$TMP/song_dry.wav" "$TMP/song_wet.wav" pad 0 3 reverb 35 50 70 0 10
    S "$TMP/song_wet.wav" "$TMP/song_head.wav" trim 0 "${total}s"
    S "$TMP/song_wet.wav" "$TMP/song_tail.wav" trim "${total}s"
    S -m "$TMP/song_head.wav" "$TMP/song_tail.wav" "$TMP/song_loop.wav"
    S "$TMP/song_loop.wav" -r "$MUSIC_RATE" -c 1 -C "$MUSIC_QUALITY" "$OUT/music/$name.ogg" trim 0 "${total}s" gain -n -3
}

# repeat_tokens N TOKEN... -> prints the tokens N times
repeat_tokens() { local n=$1 i; shift; for ((i = 0; i < n; i++)); do printf '%s\n' "$@"; done; }

# arp TONES(4, comma separated) PATTERN(index digits) KIND-neutral tokens of one step each
arp_bar() {
    local tones pat=$2 i
    IFS=, read -r -a tones <<<"$1"
    for ((i = 0; i < ${#pat}; i++)); do
        local c=${pat:i:1}
        if [[ "$c" == "." ]]; then echo "-:1"; else echo "${tones[$c]}:1"; fi
    done
}

# ---- BGHome: calm and dreamy, I-vi-IV-V in C, 8 bars of 8 eighths at 0.36 s (about 83 bpm)
song_home() {
    local step=$(( MR * 36 / 100 )) bars=8
    local chords=("C3,E3,G3,B3" "A2,C3,E3,G3" "F2,A2,C3,E3" "G2,B2,D3,E3")
    local arps=("C4,E4,G4,B4,C5" "A3,C4,E4,G4,A4" "F3,A3,C4,E4,F4" "G3,B3,D4,E4,G4")
    local pads=() arp=() bass=() mel=() b c
    for ((b = 0; b < bars; b++)); do
        c=$(( b % 4 ))
        pads+=("${chords[$c]}:8")
        mapfile -t -O "${#arp[@]}" arp < <(arp_bar "${arps[$c]}" "01234321")
        local root=${chords[$c]%%,*}
        bass+=("${root/[23]/2}:4" "${root/[23]/2}:4")
    done
    # a slow tune over the second half only, so the loop breathes
    mel=("-:32" "E5:4" "D5:4" "C5:4" "E5:4" "A4:4" "C5:4" "B4:4" "D5:4")
    line "$TMP/h_pad.wav" pad "$step" "${pads[@]}"
    line "$TMP/h_arp.wav" bell "$step" "${arp[@]}"
    line "$TMP/h_bass.wav" bass "$step" "${bass[@]}"
    line "$TMP/h_mel.wav" bell "$step" "${mel[@]}"
    finish_song BGHome $(( step * 8 * bars )) \
        "$TMP/h_pad.wav@0" "$TMP/h_arp.wav@-7" "$TMP/h_bass.wav@-6" "$TMP/h_mel.wav@-3"
}

# ---- BGEmoji: happy and upbeat, I-V-vi-IV in C, 16 bars at 120 bpm
song_emoji() {
    local step=$(( MR * 25 / 100 )) bars=16
    local chords=("C3,E3,G3" "G2,B2,D3" "A2,C3,E3" "F2,A2,C3")
    local arps=("C4,E4,G4,C5" "B3,D4,G4,B4" "A3,C4,E4,A4" "A3,C4,F4,A4")
    local roots=(C2 G2 A2 F2) fifths=(G2 D3 E3 C3) octs=(C3 G3 A3 F3)
    local pads=() arp=() bass=() kick=() hat=() mel=() b c
    for ((b = 0; b < bars; b++)); do
        c=$(( b % 4 ))
        pads+=("${chords[$c]}:8")
        mapfile -t -O "${#arp[@]}" arp < <(arp_bar "${arps[$c]}" "01213212")
        bass+=("${roots[$c]}:2" "${fifths[$c]}:2" "${octs[$c]}:2" "${fifths[$c]}:2")
        if (( b == 14 || b == 15 )); then kick+=("-:8"); else kick+=("x:4" "x:4"); fi
        hat+=("-:1" "x:1" "-:1" "x:1" "-:1" "x:1" "-:1" "x:1")
    done
    # tune over bars 4..11, rest elsewhere
    mel=("-:32"
         "E5:2" "G5:2" "E5:2" "D5:2"   "D5:2" "B4:2" "D5:3" "-:1"
         "C5:2" "E5:2" "A5:2" "G5:2"   "F5:2" "E5:2" "C5:3" "-:1"
         "E5:2" "G5:2" "C6:2" "G5:2"   "B4:2" "D5:2" "G5:3" "-:1"
         "A5:2" "G5:2" "E5:2" "C5:2"   "F5:2" "A4:2" "C5:4"
         "-:32")
    line "$TMP/e_pad.wav" pad "$step" "${pads[@]}"
    line "$TMP/e_arp.wav" pluck "$step" "${arp[@]}"
    line "$TMP/e_bass.wav" bass "$step" "${bass[@]}"
    line "$TMP/e_kick.wav" kick "$step" "${kick[@]}"
    line "$TMP/e_hat.wav" hat "$step" "${hat[@]}"
    line "$TMP/e_mel.wav" bell "$step" "${mel[@]}"
    finish_song BGEmoji $(( step * 8 * bars )) \
        "$TMP/e_pad.wav@-2" "$TMP/e_arp.wav@-6" "$TMP/e_bass.wav@-5" "$TMP/e_kick.wav@-4" \
        "$TMP/e_hat.wav@-2" "$TMP/e_mel.wav@-4"
}

# ---- BGAnimal: playful and bouncy, oom-pah in F, 12 bars at about 115 bpm, marimba and woodblock
song_animal() {
    local step=$(( MR * 26 / 100 )) bars=12
    local stabs=("A3,C4,F4" "A3,D4,F4" "Bb3,D4,F4" "Bb3,C4,E4")
    local roots=(F2 D2 Bb1 C2) fifths=(C3 A2 F2 G2)
    local chord=() bass=() block=() mel=() b c
    for ((b = 0; b < bars; b++)); do
        c=$(( b % 4 ))
        chord+=("-:2" "${stabs[$c]}:2" "-:2" "${stabs[$c]}:2")
        bass+=("${roots[$c]}:2" "-:2" "${fifths[$c]}:2" "-:2")
        block+=("-:1" "x:1" "-:2" "-:1" "x:1" "x:1" "-:1")
    done
    mel=("F5:1" "-:1" "A5:1" "C6:1" "-:1" "A5:1" "F5:2"
         "D5:1" "-:1" "F5:1" "A5:1" "-:1" "F5:1" "D5:2"
         "Bb4:1" "-:1" "D5:1" "F5:1" "-:1" "D5:1" "Bb4:2"
         "C5:1" "-:1" "E5:1" "G5:1" "-:1" "Bb5:1" "C6:2"
         "-:32"
         "A5:2" "G5:1" "F5:1" "G5:2" "A5:2"
         "F5:2" "D5:2" "-:4"
         "D5:2" "F5:1" "Bb5:1" "A5:2" "F5:2"
         "G5:2" "E5:1" "C5:1" "F5:4")
    line "$TMP/a_chord.wav" marimba "$step" "${chord[@]}"
    line "$TMP/a_bass.wav" bass "$step" "${bass[@]}"
    line "$TMP/a_block.wav" block "$step" "${block[@]}"
    line "$TMP/a_mel.wav" marimba "$step" "${mel[@]}"
    finish_song BGAnimal $(( step * 8 * bars )) \
        "$TMP/a_chord.wav@-8" "$TMP/a_bass.wav@-4" "$TMP/a_block.wav@-3" "$TMP/a_mel.wav@-3"
}

# ---- BGFruit: bright and tropical, 3-3-2 steel-drum stabs in G, 12 bars at about 107 bpm
song_fruit() {
    local step=$(( MR * 28 / 100 )) bars=12
    local stabs=("B3,D4,G4" "B3,E4,G4" "C4,E4,G4" "A3,D4,F#4")
    local roots=(G2 E2 C2 D2) fifths=(D3 B2 G2 A2)
    local chord=() bass=() shake=() kick=() mel=() pad=() b c
    local pads=("G3,B3,D4" "E3,G3,B3" "C3,E3,G3" "D3,F#3,A3")
    for ((b = 0; b < bars; b++)); do
        c=$(( b % 4 ))
        chord+=("${stabs[$c]}:3" "${stabs[$c]}:3" "${stabs[$c]}:2")
        bass+=("${roots[$c]}:3" "${fifths[$c]}:3" "${roots[$c]}:2")
        shake+=("x:1" "x:1" "x:1" "x:1" "x:1" "x:1" "x:1" "x:1")
        kick+=("x:4" "x:4")
        pad+=("${pads[$c]}:8")
    done
    mel=("-:32"
         "D5:1" "E5:1" "G5:2" "E5:1" "D5:1" "B4:2"
         "E5:3" "G5:3" "B5:2"
         "C6:1" "B5:1" "G5:2" "E5:1" "G5:1" "C6:2"
         "A5:3" "F#5:3" "D5:2"
         "B5:1" "A5:1" "G5:2" "D5:1" "E5:1" "G5:2"
         "E5:3" "D5:3" "B4:2"
         "C5:1" "E5:1" "G5:2" "A5:1" "G5:1" "E5:2"
         "D5:3" "F#5:3" "G5:2")
    line "$TMP/f_chord.wav" steel "$step" "${chord[@]}"
    line "$TMP/f_bass.wav" bass "$step" "${bass[@]}"
    line "$TMP/f_shake.wav" shaker "$step" "${shake[@]}"
    line "$TMP/f_kick.wav" kick "$step" "${kick[@]}"
    line "$TMP/f_pad.wav" pad "$step" "${pad[@]}"
    line "$TMP/f_mel.wav" steel "$step" "${mel[@]}"
    finish_song BGFruit $(( step * 8 * bars )) \
        "$TMP/f_chord.wav@-9" "$TMP/f_bass.wav@-4" "$TMP/f_shake.wav@-1" "$TMP/f_kick.wav@-6" \
        "$TMP/f_pad.wav@-6" "$TMP/f_mel.wav@-4"
}

song_home
song_emoji
song_animal
song_fruit

# ---------------------------------------------------------------------------------------------
# Piece voices: espeak-ng says each piece's "voice" text; one clip per set and level (1..12).
# Small pieces speak higher, big ones lower. The Brainrot casts speak Italian.
# ---------------------------------------------------------------------------------------------

declare -A VOICE=(
    [Emojis]="en-us+f3" [Animals]="en-us+Annie" [Fruits]="en-us+f4" [Balls]="en-us+m3"
    [Christmas]="en-gb+grandpa" [Memes]="en-us+m2" [Brainrot]="it+Mario" [Brainrotv2]="it+antonio"
)
python3 - "$SKINS" >"$TMP/voices.tsv" <<'PY'
import json, sys
data = json.load(open(sys.argv[1], encoding="utf-8"))
for s in data["sets"]:
    for i, p in enumerate(s["pieces"]):
        text = " ".join(p["voice"].split())
        print(f'{s["name"]}\t{i + 1}\t{text}')
PY
while IFS=$'\t' read -r set level text; do
    [[ -n "${VOICE[$set]:-}" ]] || die "no espeak voice chosen for set $set"
    mkdir -p "$OUT/voice/$set"
    pitch=$(( 78 - (level - 1) * 4 ))
    speed=$(( 165 - (level - 1) * 3 ))
    espeak-ng -v "${VOICE[$set]}" -p "$pitch" -s "$speed" -a 160 -w "$TMP/voice.wav" -- "$text"
    S "$TMP/voice.wav" "$TMP/voice_trim.wav" silence 1 0.01 0.3% reverse silence 1 0.01 0.3% reverse
    S "$TMP/voice_trim.wav" -r "$FX_RATE" -c 1 -C "$VOICE_QUALITY" "$OUT/voice/$set/$level.ogg" \
        highpass 90 gain -n -1 fade q 0.005 0 0.03
done <"$TMP/voices.tsv"

# None (43): a piece without a voice plays nothing, so it has no clip.
# A short silent clip would only hide a caller that forgot the None check.

# ---------------------------------------------------------------------------------------------
# Clip table: every SoundType by value and name, with its file (relative to assets/sounds/).
# The piece voices 19..42 are the Brainrot (19..30) and Brainrotv2 (31..42) pieces, level ONE up.
# ---------------------------------------------------------------------------------------------

python3 - "$SKINS" "$OUT" "${SOUND_TYPES[@]}" <<'PY'
import json, os, sys
skins_path, out = sys.argv[1], sys.argv[2]
names = sys.argv[3:]
skins = json.load(open(skins_path, encoding="utf-8"))
sets = {s["name"]: s for s in skins["sets"]}
music = {"BGHome", "BGAnimal", "BGFruit", "BGEmoji"}
by_type = {}
for s in skins["sets"]:
    for i, p in enumerate(s["pieces"]):
        if p["soundType"] != "None":
            by_type[p["soundType"]] = (s["name"], i)
entries = []
for value, name in enumerate(names):
    e = {"value": value, "name": name}
    if name in music:
        e["kind"], e["file"] = "music", f"music/{name}.ogg"
    elif name == "None":
        e["kind"], e["file"] = "none", None
    elif name in by_type:
        set_name, level = by_type[name]
        e["kind"], e["file"] = "voice", f"voice/{set_name}/{level + 1}.ogg"
        e["set"], e["level"] = set_name, level + 1
    else:
        e["kind"], e["file"] = "effect", f"fx/{name}.ogg"
    if e["file"] is not None and not os.path.isfile(os.path.join(out, e["file"])):
        sys.exit(f"make_sounds: {e['file']} was not made")
    entries.append(e)
missing = [n for n in by_type if n not in names]
if missing:
    sys.exit(f"make_sounds: data/skins.json names unknown sound types {missing}")
voices = {}
for s in skins["sets"]:
    files = [f"voice/{s['name']}/{i + 1}.ogg" for i in range(len(s["pieces"]))]
    for f in files:
        if not os.path.isfile(os.path.join(out, f)):
            sys.exit(f"make_sounds: {f} was not made")
    voices[s["name"]] = files
index = {
    "$schema_doc": ("Sound clips. soundTypes: one entry per SoundType value 0-43: value (int), name (string, the SoundType "
                    "name), kind (string: music, effect, voice or none), file (string path relative to assets/sounds/, or null "
                    "for None, which is silent); voice entries also carry set (string, TYPEEMOJI name) and level (int, 1-12). "
                    "voices: for every skin set (TYPEEMOJI name) the twelve voice clips of its pieces, level ONE first. "
                    "All clips are OGG Vorbis, mono; music loops end where they begin."),
    "soundTypes": entries,
    "voices": voices,
}
with open(os.path.join(out, "index.json"), "w", encoding="utf-8") as f:
    json.dump(index, f, indent=2, ensure_ascii=False)
    f.write("\n")
PY

total=$(du -sk "$OUT" | cut -f1)
echo "make_sounds: wrote $(find "$OUT" -name '*.ogg' | wc -l) clips, ${total} KiB under assets/sounds/"

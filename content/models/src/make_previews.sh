#!/bin/sh
# Renders the committed preview sheets in content/models/previews (not part of make-models.sh:
# they are for people, not for the game). Needs blender.
set -eu
cd "$(dirname "$0")/../../.."
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
P="blender -b --factory-startup -noaudio -P content/models/src/preview.py --"
OUT=content/models/previews
mkdir -p "$OUT"
q() { log=$(mktemp -p "$T"); "$@" >"$log" 2>&1 || { cat "$log"; exit 1; }; }
export PREVIEW_SIZE=200x250
for v in a b c; do
    q $P "$T/v$v.png" content/models/zombie_$v.glb idle:0.5:front idle:0.5:side walk:0.3:three attack_right:0.5:three &
done
q $P "$T/clips.png" content/models/zombie_a.glb idle2:1.2:three idle3:0.8:three run:0.2:side attack_bite:0.55:side \
    hit2:0.2:three feeding:0.25:side crawl:0.5:side get_up_back:1.4:side &
wait
export PREVIEW_SIZE=400x225
q $P "$T/arms.png" "content/models/fp_arms.glb+content/models/pistol.glb@WeaponMount" pistol_idle:0:fp pistol_aim:0:fp \
    pistol_reload:0.7:fp pistol_fire:0.06:fp &
q $P "$T/arms2.png" "content/models/fp_arms.glb+content/models/rifle.glb@WeaponMount" rifle_idle:0:fp rifle_aim:0:fp \
    rifle_reload:0.6:fp rifle_run:0.15:fp &
wait
export PREVIEW_SIZE=300x400 PREVIEW_SAMPLES=48
q $P "$T/n1.png" content/models/zombie_a.glb walk:0.3:night &
q $P "$T/n2.png" content/models/zombie_b.glb idle:0.3:night &
q $P "$T/n3.png" content/models/zombie_c.glb attack_right:0.45:night &
wait
unset PREVIEW_SAMPLES
q $P "$OUT/night.png" --join 3 "$T/n1.png" "$T/n2.png" "$T/n3.png"
PROPS="door elevator bed wheelchair sign_exit sign_ward_2 flashlight food trolley cabinet ammo_box health_box
monitor note tape_recorder iv_stand chair desk door_double elevator_landing curtain lamp key card"
export PREVIEW_SIZE=160x160
for m in $PROPS; do q $P "$T/p_$m.png" content/models/$m.glb rest:0:three & done
wait
q $P "$OUT/zombies.png" --join 1 "$T/va.png" "$T/vb.png" "$T/vc.png"
cp "$T/clips.png" "$OUT/zombie_a_clips.png"
q $P "$OUT/fp_arms.png" --join 1 "$T/arms.png" "$T/arms2.png"
q $P "$OUT/props.png" --join 6 $(for m in $PROPS; do echo "$T/p_$m.png"; done)
ls -l "$OUT"

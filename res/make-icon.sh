#!/usr/bin/env bash
# Regenerates tagloomweaver.ico: a blue rounded square with a cream "</>" tag drawn as strokes
# (no font needed), in the sizes Windows asks for. Needs ImageMagick and bc.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sizes=(16 24 32 48 64 256)
for s in "${sizes[@]}"; do
  k=$(echo "$s/64" | bc -l)
  p() { printf '%.2f,%.2f' "$(echo "$1*$k" | bc -l)" "$(echo "$2*$k" | bc -l)"; }
  sw=$(printf '%.2f' "$(echo "7*$k" | bc -l)")
  [ "$s" -le 16 ] && sw=2.2  # thinner strokes blur into one blob at 16 px
  r=$(printf '%.2f' "$(echo "10*$k" | bc -l)")
  convert -size "${s}x${s}" xc:none \
    -fill '#2b6cb0' -stroke none -draw "roundrectangle $(p 2 2) $(p 61 61) $r,$r" \
    -fill none -stroke '#fafae7' -strokewidth "$sw" \
    -draw "stroke-linecap round stroke-linejoin round polyline $(p 25 18) $(p 11 32) $(p 25 46)" \
    -draw "stroke-linecap round stroke-linejoin round polyline $(p 39 18) $(p 53 32) $(p 39 46)" \
    -stroke '#f6c343' -strokewidth "$(printf '%.2f' "$(echo "$sw*0.8" | bc -l)")" \
    -draw "stroke-linecap round line $(p 35 14) $(p 29 50)" \
    "png32:$tmp/icon-$s.png"
done
pngs=()
for s in "${sizes[@]}"; do pngs+=("$tmp/icon-$s.png"); done
convert "${pngs[@]}" tagloomweaver.ico
identify tagloomweaver.ico

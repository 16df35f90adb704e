# translate.awk: word-for-word translation of a text through a kez language
# file, with the same output as kez's stream translation. It is the benchmark's
# yardstick: what a user would script with an awk associative array.
#
#   LC_ALL=C mawk -v mode=M -v fold=F -v dict=FILE -f bench/translate.awk < IN > OUT
#
# gives the same OUT as
#
#   kez -q [-e|-g|-a] [-c] -o OUT -i IN      (with FILE as kez.lng)
#
#   mode=0  English input (kez -e): English words become their galactic partners
#   mode=1  galactic input (kez -g): galactic words become their English partners
#   mode=2  automatic (kez -a, the default): English first, galactic if that fails
#   fold=1  ignore the case of the letters A to Z (kez -c); 0, the default, respects it
#   lastlf=1 or 0 says whether IN ends with a line feed; left out, the script
#           looks at the last byte of its standard input with tail (which works
#           when that is a regular file; otherwise a line feed is assumed)
#
# LC_ALL=C keeps tolower to the letters A to Z and makes lengths bytes.
# Like kez, the script takes the text between the first and second double
# quote of each dictionary line as English and the text between the third and
# fourth as galactic, skips lines with fewer than four quotes, loads at most
# 8000 pairs, and lets the pair nearer the top win among equal words. A word is
# a longest run of characters outside the separators
# space , ? ; : ! @ # $ % ^ & * ( ) _ = + " [ ] ` ~ / \ 0-9 . | and line feed.
# Each word is printed as its translation, or in square brackets when the
# dictionary lacks it, followed by one space; each input line gives one output
# line; an input that ends with a line feed, or is empty, gets one more line
# feed at the end. Carriage returns and Ctrl-Z bytes are taken as ordinary
# characters (kez drops a carriage return before a line feed and stops at
# Ctrl-Z), so inputs should hold neither.

BEGIN {
  if (mode == "") mode = 2
  if (dict == "") dict = "kez.lng"
  n = 0
  while (n < 8000 && (getline line < dict) > 0) {
    if (split(line, f, "\"") < 5) continue
    n++
    eng[n] = f[2]
    gal[n] = f[4]
  }
  close(dict)
  # One table from the word to look up to its translation and a space: for the
  # automatic mode, the English column first and then the galactic words that
  # no English word shadows, which is what an English-then-galactic lookup gives.
  if (mode != 1)
    for (i = 1; i <= n; i++) {
      k = fold ? tolower(eng[i]) : eng[i]
      if (!(k in T)) T[k] = gal[i] " "
    }
  if (mode != 0)
    for (i = 1; i <= n; i++) {
      k = fold ? tolower(gal[i]) : gal[i]
      if (!(k in T)) T[k] = eng[i] " "
    }
  FS = "[]\" ,?;:!@#$%^&*()_=+[`~/\\\\0-9.|]+"
}

fold {
  o = ""
  for (i = 1; i <= NF; i++)
    if ((w = $i) != "") {
      k = tolower(w)
      o = o ((k in T) ? T[k] : "[" w "] ")
    }
  print o
  next
}

{
  o = ""
  for (i = 1; i <= NF; i++)
    if ((w = $i) != "") o = o ((w in T) ? T[w] : "[" w "] ")
  print o
}

END {
  if (lastlf == "") {
    lastlf = 1
    if (NR > 0) {
      cmd = "tail -c 1 /dev/stdin 2>/dev/null | tr -d '\\n' | wc -c"
      cmd | getline partial
      close(cmd)
      if (partial + 0 > 0) lastlf = 0
    }
  }
  if (NR == 0 || lastlf + 0) printf "\n"
}

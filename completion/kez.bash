# bash completion for kez, the English/galactic word translator, for
# kezcat, the same translator as a filter, and for kezdict, the tool for
# language files. Installed under each name, so that any of the commands
# loads it.
#
# kez: the options (--help and --version only as the first argument), file
# names after -f (language files), -i and -o (and "-" for the standard
# streams), and elsewhere the words of the dictionary that the command line
# would use: the language file of the last -f before the cursor, else
# kez.lng in the current directory, else the sample installed with the kez
# that would run.
#
# kezcat: the options; after -f, directories and language files (*.lng);
# after -j, the thread counts from 1 to the number of CPUs; elsewhere, and
# after "--", file names. A flag group that ends in f or j ("-ecf") takes
# the next word as -f or -j would.
#
# kezdict: the subcommands, and then the options of the one given, the
# checks after --ignore and the values an option lists in its usage
# ("--by english|galactic"), all read from `kezdict --help`, which prints
# them from the program's own tables; elsewhere language files.

# Prints the texts of both columns of the language file "$1" that kez can
# take as one word (no separators, no tabs), each once.
_kez_dictionary_words() {
  # kez opens a language file as NAME when it begins with "/", else as "./NAME"
  local file=./$1
  [[ $1 == /* ]] && file=$1
  [[ -f $file && -r $file ]] || return 0
  LC_ALL=C awk -F'"' '
    function offer(text) {
      if (text != "" && text !~ /[][ \t,?;:!@#$%^&*()_=+"`~\/\\0-9.|]/ && !(text in seen)) {
        seen[text] = 1
        print text
      }
    }
    NF >= 5 { offer($2); offer($4) }
  ' "$file" 2>/dev/null
}

# Prints the sample dictionary installed with the program "$1" (as the shell
# would find it): share/kez/kez.lng beside the bin/ that holds its file,
# every link followed.
_kez_installed_sample() {
  local program
  program=$(type -P -- "$1") && program=$(readlink -f -- "$program") || return 1
  printf '%s\n' "${program%/*}/../share/kez/kez.lng"
}

# Offers the file names that begin with the word being completed; with
# "lng", only directories and language files.
_kez_file_names() {
  local cur=$1 kind=$2 name
  if declare -F _filedir >/dev/null; then
    _filedir "$kind"
    return
  fi
  compopt -o filenames 2>/dev/null
  while IFS= read -r name; do COMPREPLY+=("$name"); done < <(
    if [[ $kind == lng ]]; then
      compgen -d -- "$cur"
      compgen -f -X '!*.[lL][nN][gG]' -- "$cur"
    else
      compgen -f -- "$cur"
    fi
  )
}

_kez() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  case $prev in
    -f)
      _kez_file_names "$cur" lng
      return 0
      ;;
    -i | -o)
      _kez_file_names "$cur"
      [[ -z $cur || $cur == - ]] && COMPREPLY+=(-)
      return 0
      ;;
  esac

  if [[ $cur == [-+]* ]]; then
    local option
    local options=(-f -o -i -c +c -e -g -a -q -h)
    ((COMP_CWORD == 1)) && options+=(--help --version)
    for option in "${options[@]}"; do
      [[ $option == "$cur"* ]] && COMPREPLY+=("$option")
    done
    return 0
  fi

  local file=kez.lng i
  [[ -e kez.lng ]] || file=$(_kez_installed_sample "${COMP_WORDS[0]}") || file=kez.lng
  for ((i = 1; i < COMP_CWORD - 1; i++)); do
    [[ ${COMP_WORDS[i]} == -f ]] && file=${COMP_WORDS[i + 1]}
  done
  # Offered as they are typed at the shell: "don't" as don\'t.
  local word quoted
  while IFS= read -r word; do
    printf -v quoted %q "$word"
    [[ $quoted == "$cur"* ]] && COMPREPLY+=("$quoted")
  done < <(_kez_dictionary_words "$file")
  return 0
}

complete -F _kez kez

# Offers "$1" followed by each thread count from 1 to the number of CPUs
# that begins with "$2".
_kezcat_thread_counts() {
  local before=$1 cur=$2 cpus n
  cpus=$(nproc 2>/dev/null) || cpus=1
  [[ $cpus =~ ^[1-9][0-9]*$ ]] || cpus=1
  for ((n = 1; n <= cpus; n++)); do
    [[ $n == "$cur"* ]] && COMPREPLY+=("$before$n")
  done
}

_kezcat() {
  local cur=${COMP_WORDS[COMP_CWORD]} i word
  COMPREPLY=()

  # The word before the cursor, unless an option has taken it as its value
  # or "--" has ended the options.
  local prev="" taking_options=1
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    prev=""
    [[ $taking_options == 1 ]] || continue
    if [[ $word == -- ]]; then
      taking_options=0
    elif [[ $word =~ ^-[egacsmlwu]*[fj]$ ]]; then
      prev=-${word: -1}
    fi
    # The value of a -f or -j is no option, whatever it looks like.
    if [[ -n $prev ]] && ((i + 1 < COMP_CWORD)); then
      prev=""
      ((i++))
    fi
  done

  if [[ $taking_options == 0 ]]; then
    _kez_file_names "$cur"
    return 0
  fi

  case $prev in
    -f)
      _kez_file_names "$cur" lng
      return 0
      ;;
    -j)
      _kezcat_thread_counts "" "$cur"
      return 0
      ;;
  esac

  case $cur in
    -j*)
      _kezcat_thread_counts -j "${cur#-j}"
      return 0
      ;;
    -*)
      local option
      for option in -f -e -g -a -c -s -m -l -w -j -u -h -V --help --version; do
        [[ $option == "$cur"* ]] && COMPREPLY+=("$option")
      done
      return 0
      ;;
  esac

  _kez_file_names "$cur"
  return 0
}

complete -F _kezcat kezcat

_kezdict() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev="" help usage
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  help=$("${COMP_WORDS[0]}" --help 2>/dev/null) || return 0

  # Offers each line of standard input that begins with the word completed.
  _kezdict_offer() {
    local word
    while IFS= read -r word; do
      [[ -n $word && $word == "$cur"* ]] && COMPREPLY+=("$word")
    done
  }
  if ((COMP_CWORD == 1)); then
    _kezdict_offer < <(sed -n 's/^  kezdict \([a-z]*\) .*/\1/p' <<<"$help"; printf '%s\n' --help --version)
    return 0
  fi
  # The usage of the subcommand given, "kezdict NAME ARGUMENTS".
  usage=$(sed -n "s/^  kezdict ${COMP_WORDS[1]//[^a-z]/} //p" <<<"$help")

  if [[ $prev == --ignore ]]; then
    _kezdict_offer < <(sed -n 's/^  \([a-z0-9-]*\)  *\(error\|warning\): .*/\1/p' <<<"$help")
    return 0
  fi
  if [[ $prev == --* && $usage == *"$prev "* ]]; then
    # Its values as its usage lists them: "--by english|galactic".
    local values=${usage#*"$prev "}
    values=${values%%[] ]*}
    [[ $values == *[A-Z]* ]] && return 0  # a name to type, not values to offer
    _kezdict_offer < <(tr '|' '\n' <<<"$values")
    return 0
  fi
  if [[ $cur == -* ]]; then
    _kezdict_offer < <(grep -o -- '-[-a-z]*' <<<"$usage" | grep -v -- '^-$')
    return 0
  fi
  _kez_file_names "$cur" lng
  return 0
}

complete -F _kezdict kezdict

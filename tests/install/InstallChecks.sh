# Shared by the install tests: failing with a message, the modes of what was
# installed, and the load check of an installed plug-in through the host
# tool. Sourced; QVRHOST names the host tool.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# check_mode FILE MODE: the file's permission bits are MODE (octal, e.g. 755).
check_mode() {
  local mode
  mode=$(stat -c %a "$1")
  [ "$mode" = "$2" ] || fail "$1 has mode $mode, not $2"
}

# check_tree FOLDER: what an install put under FOLDER (a prefix or a package's
# root): the plug-in and the presets alone, with their modes.
#   lib/lxvst/QVR_VST.so                   755
#   share/Quenvale/Reverb/Presets/*.fxp    644, ten of them
#   lib/lxvst and share/Quenvale/...       755 (whatever the umask)
check_tree() {
  local top=$1 path files=0
  [ -f "$top/lib/lxvst/QVR_VST.so" ] || fail "$top/lib/lxvst/QVR_VST.so is missing"
  check_mode "$top/lib/lxvst/QVR_VST.so" 755
  while IFS= read -r -d '' path; do
    case "${path#"$top/"}" in
      lib/lxvst/QVR_VST.so) ;;
      share/Quenvale/Reverb/Presets/*/*) fail "unexpected $path" ;;
      share/Quenvale/Reverb/Presets/*.fxp) check_mode "$path" 644; files=$((files + 1)) ;;
      *) fail "unexpected file $path" ;;
    esac
  done < <(find "$top" -mindepth 1 ! -type d -print0)
  [ "$files" = 10 ] || fail "$top/share/Quenvale/Reverb/Presets holds $files presets, not one per program (10)"
  while IFS= read -r -d '' path; do
    case "${path#"$top/"}" in
      lib | share) ;;  # the prefix's own (made as the umask says when missing)
      lib/lxvst | share/Quenvale | share/Quenvale/Reverb | share/Quenvale/Reverb/Presets) check_mode "$path" 755 ;;
      *) fail "unexpected folder $path" ;;
    esac
  done < <(find "$top" -mindepth 1 -type d -print0)
}

# check_load PLUGIN PRESETS PRESETPATH WORK [VAR=VALUE...]
# Loads PLUGIN through the host tool with a fresh XDG_CONFIG_HOME under WORK
# and the given variables (the data folders). The first instance must store
# "PresetPath" as the text PRESETPATH, naming the folder PRESETS, which holds
# one preset per program, named as the host tool names them; each preset
# must load back with the values of its program (the same program chunk).
check_load() {
  local plugin=$1 presets=$2 presetPath=$3 work=$4
  shift 4
  rm -rf "$work"
  mkdir -p "$work/config" "$work/expected" "$work/home"
  host() {
    env -u DISPLAY -u XDG_DATA_HOME -u XDG_DATA_DIRS HOME="$work/home" XDG_CONFIG_HOME="$work/config" "$@" \
      "$QVRHOST" --plugin "$plugin" "${args[@]}"
  }
  local args=(--list)
  host "$@" > "$work/list.txt" || fail "the host tool could not load $plugin"
  grep -q "^Quenvale Reverb: 24 parameters, 10 programs" "$work/list.txt" || fail "$plugin: $(head -1 "$work/list.txt")"

  local prefs="$work/config/Quenvale/Reverb/Preference.xml"
  [ -f "$prefs" ] || fail "the first instance wrote no $prefs"
  grep -qF "<PresetPath>$presetPath</PresetPath>" "$prefs" ||
    fail "\"PresetPath\" is not $presetPath: $(grep PresetPath "$prefs")"
  [ "$(cd "$presetPath" && pwd -P)" = "$(cd "$presets" && pwd -P)" ] || fail "$presetPath is not $presets"

  # The file of each program, in program order.
  args=(--save-programs "$work/expected")
  host "$@" > "$work/programs.txt" || fail "the host tool could not save the programs"
  local p=0 file name
  while IFS= read -r file; do
    name=$(basename -- "$file")
    [ -f "$presets/$name" ] || fail "no factory preset $name for program $p"
    args=(--program "$p" --save-preset "$work/program.fxp")
    host "$@" || fail "program $p could not be saved"
    args=(--preset "$presets/$name" --save-preset "$work/loaded.fxp")
    host "$@" || fail "the factory preset $name did not load"
    cmp -s "$work/program.fxp" "$presets/$name" || fail "$name does not hold program $p"
    cmp -s "$work/program.fxp" "$work/loaded.fxp" || fail "$name loads back other values than program $p"
    p=$((p + 1))
  done < "$work/programs.txt"
  [ "$p" = 10 ] || fail "the host tool saved $p programs, not 10"
  [ "$(find "$presets" -maxdepth 1 -name '*.fxp' | wc -l)" = "$p" ] || fail "$presets holds presets of no program"
  rm -rf "$work"
}

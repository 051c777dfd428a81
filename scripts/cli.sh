# The command line of the project's shell scripts, sourced by each:
#   command_line NAME MAX "$@"
# prints $usage for --help (exit 0), refuses any other option in one line
# "NAME: unknown option X (try --help)" and more than MAX arguments (exit 2).
command_line() {
  local name=$1 max=$2 arg
  shift 2
  for arg in "$@"; do
    case $arg in
      --help) printf '%s\n' "$usage"; exit 0 ;;
      -*) echo "$name: unknown option ${arg%%=*} (try --help)" >&2; exit 2 ;;
    esac
  done
  if [ $# -gt "$max" ]; then
    shift "$max"
    echo "$name: unexpected argument '$1' (try --help)" >&2
    exit 2
  fi
}

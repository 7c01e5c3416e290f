# Shared settings of the Vorantis scripts; sourced, never run.
# The database administrator's password defaults to the program's own default;
# export VORANTIS_DB_PASSWORD to use another one (keep it in Config.ini too).
: "${VORANTIS_DB_USER:=SYSDBA}"
: "${VORANTIS_DB_PASSWORD:=quodbrine}"
: "${VORANTIS_BASE:=/var/lib/vorantis}"
: "${VORANTIS_BUILD:=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}"
export VORANTIS_DB_USER VORANTIS_DB_PASSWORD VORANTIS_BASE VORANTIS_BUILD

# A password goes into SQL literals, isql's input and debconf's one-line answers: a line break
# there would end the value and start a statement or an answer of its own.
case "$VORANTIS_DB_PASSWORD" in
  *[[:cntrl:]]*)
    echo "VORANTIS_DB_PASSWORD holds a control character (a line break?); use one without" >&2
    exit 2 ;;
esac

# sql_text VALUE: VALUE as an SQL string literal, quotes doubled.
sql_text() { printf "'%s'" "${1//\'/\'\'}"; }

# sql_name NAME: a Firebird user or role name, upper-cased, or a failure for anything but
# letters, digits, '_' and '$' (at most 31, starting with a letter), so that a name never
# needs quoting and cannot carry SQL.
sql_name() {
  if [[ ! "$1" =~ ^[A-Za-z][A-Za-z0-9_\$]{0,30}$ ]]; then
    echo "'$1' is not a plain Firebird name (a letter, then letters, digits, _ or \$; 31 at most)" >&2
    return 1
  fi
  printf '%s' "${1^^}"
}

# Shared settings of the Vorantis scripts; sourced, never run.
# The database administrator's password defaults to the program's own default;
# export VORANTIS_DB_PASSWORD to use another one (keep it in Config.ini too).
: "${VORANTIS_DB_USER:=SYSDBA}"
: "${VORANTIS_DB_PASSWORD:=quodbrine}"
: "${VORANTIS_BASE:=/var/lib/vorantis}"
: "${VORANTIS_BUILD:=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}"
export VORANTIS_DB_USER VORANTIS_DB_PASSWORD VORANTIS_BASE VORANTIS_BUILD

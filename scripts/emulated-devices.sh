# Helpers shared by scripts/run (the demo) and scripts/bench: emulated SAT devices, their rows in
# TB_APARELHO_SAT, and a Config.ini that matches them. Sourced after common.sh, never run.

# The identity the emulated devices are activated and associated with; samples/venda.xml and
# the documents of vorantis-pdv carga carry the same.
emu_cnpj_sw=16716114000172
emu_cnpj_shop=08723218000186
emu_ie_shop=149626224113
emu_signature="SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"

# run_sql DATABASE: runs the SQL on standard input against DATABASE, credentials on stdin too.
run_sql() {
  {
    printf 'SET SQL DIALECT 3;\n'
    printf 'CONNECT %s USER %s PASSWORD %s;\n' "$(sql_text "localhost/3050:$1")" \
      "$(sql_text "$VORANTIS_DB_USER")" "$(sql_text "$VORANTIS_DB_PASSWORD")"
    cat
  } | isql-fb -q -bail -charset WIN1252
}

# create_emulated_device FOLDER SERIAL [LATENCY_MS] [BUSY 0/1]: a copy of the emulator library
# and its emulador.ini, ready to sell for the shop above.
create_emulated_device() {
  local folder="$1" serial="$2" latency="${3:-0}" busy="${4:-0}"
  mkdir -p "$folder"
  cp "$VORANTIS_BUILD/emulator/libsatemulador.so" "$folder/"
  cat >"$folder/emulador.ini" <<INI
[APARELHO]
NUMERO_SERIE=$serial
CODIGO_ATIVACAO=12345678
CNPJ_CONTRIBUINTE=$emu_cnpj_shop
CNPJ_SOFTWARE_HOUSE=$emu_cnpj_sw
ASSINATURA_AC=$emu_signature
UF=35
VERSAO_LAYOUT=0.07
AMBIENTE=2
LATENCIA_MS=$latency
[FALHAS]
OCUPADO=$busy
INI
}

# register_device DATABASE SERIAL LIBRARY: the device row, as the registry window would save it.
register_device() {
  run_sql "$1" <<SQL
INSERT INTO TB_APARELHO_SAT (NUMERO_SERIE, CAMINHO_DLL, CHAMADA_DLL, CODIGO_ATIVACAO, VERSAO,
  STATUS, AUTORIZACOES) VALUES ($(sql_text "$2"), $(sql_text "$3"), 'CODEC', '12345678', '0,07',
  'A', 0);
COMMIT;
SQL
}

# count_devices DATABASE: how many rows TB_APARELHO_SAT holds, active or not.
count_devices() {
  printf 'SET HEADING OFF;\nSELECT COUNT(*) FROM TB_APARELHO_SAT;\n' | run_sql "$1" | tr -d ' \n'
}

# write_config_ini FOLDER DATABASE [INTERVAL]: a Config.ini for the monitor (and vorantis-pdv
# carga), on the administrator's credentials of these scripts, readable by its owner only.
write_config_ini() {
  mkdir -p "$1"
  (umask 077 && cat >"$1/Config.ini" <<INI
[CONFIGURACAO]
INTERVALO_MONITORAMENTO=${3:-3}
INICIAR_AUTOMATICAMENTE=1
CNPJ_SW=$emu_cnpj_sw
CNPJ_ESTABELECIMENTO=$emu_cnpj_shop
IE_ESTABELECIMENTO=$emu_ie_shop
REGIME_TRIBUTARIO=0
ASSINATURA=$emu_signature
[CONEXAO]
DATABASE=$2
USUARIO=$VORANTIS_DB_USER
SENHA=$VORANTIS_DB_PASSWORD
INI
  )
}

# write_till FOLDER DATABASE USER: a point of sale's user with the role VORANTIS_PDV on DATABASE,
# with a new random password, and the Config.ini of vorantis-pdv in FOLDER that names it.
write_till() {
  local password=
  while [ "${#password}" -lt 24 ]; do
    password+=$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  done
  password=${password:0:24}
  printf 'CREATE OR ALTER USER %s PASSWORD %s USING PLUGIN Srp;\nCOMMIT;\n' \
    "$(sql_name "$3")" "$(sql_text "$password")" | run_sql "$2" >/dev/null
  "$(dirname "${BASH_SOURCE[0]}")/grant-database" --pdv "$3" "$2" >/dev/null
  mkdir -p "$1"
  (umask 077 && printf '[CONEXAO]\nDATABASE=%s\nUSUARIO=%s\nSENHA=%s\n' "$2" "$3" "$password" \
    >"$1/Config.ini")
}

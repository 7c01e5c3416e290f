/* Adds the crash counts per device and coupon, which outlive the claim, and the devices set aside
   after a crash, a hang or a failed set-up (see db/schema.sql) to a database made before they
   existed. Running it again changes nothing; no row is touched. */
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS
                    WHERE RDB$RELATION_NAME = 'TB_FALHA_APARELHO')) THEN
        EXECUTE STATEMENT '
            CREATE TABLE TB_FALHA_APARELHO (
                NUMERO_SERIE VARCHAR(20) NOT NULL,
                ID_CUPOM     INTEGER NOT NULL,
                FALHAS       INTEGER DEFAULT 0 NOT NULL,
                ULTIMA       TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
                CONSTRAINT PK_TB_FALHA_APARELHO PRIMARY KEY (NUMERO_SERIE, ID_CUPOM)
            )';
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS
                    WHERE RDB$RELATION_NAME = 'TB_QUARENTENA_APARELHO')) THEN
        EXECUTE STATEMENT '
            CREATE TABLE TB_QUARENTENA_APARELHO (
                NUMERO_SERIE VARCHAR(20) NOT NULL,
                VEZES        INTEGER NOT NULL,
                ATE          TIMESTAMP NOT NULL,
                MOTIVO       VARCHAR(1000),
                CONSTRAINT PK_TB_QUARENTENA_APARELHO PRIMARY KEY (NUMERO_SERIE)
            )';
END^
SET TERM ; ^
COMMIT;

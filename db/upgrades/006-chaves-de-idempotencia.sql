/* Adds the idempotency keys of the HTTP front (see db/schema.sql) to a database made before they
   existed. Running it again changes nothing; no row is touched. */
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS
                    WHERE RDB$RELATION_NAME = 'TB_CHAVE_IDEMPOTENCIA')) THEN
        EXECUTE STATEMENT '
            CREATE TABLE TB_CHAVE_IDEMPOTENCIA (
                CHAVE    VARCHAR(100) NOT NULL,
                RESUMO   VARCHAR(64) NOT NULL,
                ID_CUPOM INTEGER NOT NULL,
                CRIADA   TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
                CONSTRAINT PK_TB_CHAVE_IDEMPOTENCIA PRIMARY KEY (CHAVE)
            )';
END^
SET TERM ; ^
COMMIT;

/* Adds the table of coupons on their way to a device to a database made before it existed.
   Running it again changes nothing. */
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS
                    WHERE RDB$RELATION_NAME = 'TB_CUPOM_EM_ANDAMENTO')) THEN
        EXECUTE STATEMENT '
            CREATE TABLE TB_CUPOM_EM_ANDAMENTO (
                ID_CUPOM      INTEGER NOT NULL,
                TIPO_CUPOM    VARCHAR(1) NOT NULL,
                NUMERO_SERIE  VARCHAR(20) NOT NULL,
                NUMERO_SESSAO INTEGER NOT NULL,
                CONEXAO       BIGINT NOT NULL,
                FALHAS        INTEGER DEFAULT 0 NOT NULL,
                INICIO        TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL,
                CONSTRAINT PK_TB_CUPOM_EM_ANDAMENTO PRIMARY KEY (ID_CUPOM)
            )';
END^
SET TERM ; ^
COMMIT;

/* Adds the devices' leases (see db/schema.sql) and the owner of each claim to a database made
   before they existed. A claim left by an older version has no owner: whichever monitor takes its
   device's lease first recovers it. Running it again changes nothing; no row is touched. */
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS
                    WHERE RDB$RELATION_NAME = 'TB_DONO_APARELHO')) THEN
        EXECUTE STATEMENT '
            CREATE TABLE TB_DONO_APARELHO (
                NUMERO_SERIE VARCHAR(20) NOT NULL,
                DONO         VARCHAR(40) NOT NULL,
                DESCRICAO    VARCHAR(200),
                BATIMENTO    TIMESTAMP NOT NULL,
                EXPIRA       TIMESTAMP NOT NULL,
                CONSTRAINT PK_TB_DONO_APARELHO PRIMARY KEY (NUMERO_SERIE)
            )';
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                    WHERE RDB$RELATION_NAME = 'TB_CUPOM_EM_ANDAMENTO'
                    AND RDB$FIELD_NAME = 'DONO')) THEN
        EXECUTE STATEMENT 'ALTER TABLE TB_CUPOM_EM_ANDAMENTO ADD DONO VARCHAR(40)';
END^
SET TERM ; ^
COMMIT;

/* Adds the descending index of TB_CUPOM's IDs (see db/schema.sql) to a database made before it
   existed. Running it again changes nothing; no row is touched. */
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES
                    WHERE RDB$INDEX_NAME = 'IX_TB_CUPOM_RECENTES')) THEN
        EXECUTE STATEMENT 'CREATE DESCENDING INDEX IX_TB_CUPOM_RECENTES ON TB_CUPOM (ID)';
END^
SET TERM ; ^
COMMIT;

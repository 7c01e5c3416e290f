/* Has the trigger of the queue's announcements post VORANTIS_PROCESSADO_<NUMERO_CAIXA> besides
   VORANTIS_PROCESSADO when a row is finished (see db/schema.sql), on a database whose trigger
   does not post it yet. A trigger of that name that already posts it, and every row, stay as
   they are. */
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (EXISTS(SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TR_TB_CUPOM_AVISO'
               AND RDB$TRIGGER_SOURCE NOT CONTAINING 'VORANTIS_PROCESSADO_')) THEN
        EXECUTE STATEMENT
            'CREATE OR ALTER TRIGGER TR_TB_CUPOM_AVISO FOR TB_CUPOM ACTIVE AFTER INSERT OR UPDATE POSITION 0 AS
            BEGIN
                IF (NEW.STATUS_PROCESSAMENTO = ''A'' AND (INSERTING OR OLD.STATUS_PROCESSAMENTO IS DISTINCT FROM ''A'')) THEN
                    POST_EVENT ''VORANTIS_FILA'';
                IF (UPDATING AND NEW.STATUS_PROCESSAMENTO = ''P'' AND OLD.STATUS_PROCESSAMENTO IS DISTINCT FROM ''P'') THEN
                BEGIN
                    POST_EVENT ''VORANTIS_PROCESSADO'';
                    IF (NEW.NUMERO_CAIXA IS NOT NULL) THEN
                        POST_EVENT ''VORANTIS_PROCESSADO_'' || NEW.NUMERO_CAIXA;
                END
            END';
END^
SET TERM ; ^
COMMIT;

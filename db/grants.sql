/* The two roles of a Vorantis database and what each may do; run by the database's owner or
   SYSDBA (scripts/grant-database does it, and gives the roles to users). Running it again changes
   nothing: a role is created only when missing and a repeated GRANT is no change.

   VORANTIS_SERVICO is the monitor's (the service, or a window that only monitors): it reads the
   queue and the device registry, writes the coupons' results and the devices' counters, and keeps
   its own bookkeeping tables. It cannot insert or delete coupons, nor change which library a
   device row names: a change of TB_APARELHO_SAT beyond AUTORIZACOES is the registry's, done by
   the administrator.

   VORANTIS_PDV is the point of sale's: it queues coupons and reads their rows back, nothing else.
   The service's HTTP front is a point of sale too: its attachment takes this role (the service's
   user is then given both), records the idempotency key of what it queues and reads it back.
   The queue's trigger posts its events whoever inserts, and waiting for an event needs no right. */

SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$ROLES WHERE RDB$ROLE_NAME = 'VORANTIS_SERVICO')) THEN
        EXECUTE STATEMENT 'CREATE ROLE VORANTIS_SERVICO';
    IF (NOT EXISTS (SELECT 1 FROM RDB$ROLES WHERE RDB$ROLE_NAME = 'VORANTIS_PDV')) THEN
        EXECUTE STATEMENT 'CREATE ROLE VORANTIS_PDV';
END^
SET TERM ; ^
COMMIT;

GRANT SELECT, UPDATE ON TB_CUPOM TO ROLE VORANTIS_SERVICO;
GRANT SELECT, UPDATE (AUTORIZACOES) ON TB_APARELHO_SAT TO ROLE VORANTIS_SERVICO;
GRANT SELECT, INSERT, UPDATE, DELETE ON TB_CUPOM_EM_ANDAMENTO TO ROLE VORANTIS_SERVICO;
GRANT SELECT, INSERT, UPDATE, DELETE ON TB_DONO_APARELHO TO ROLE VORANTIS_SERVICO;
GRANT SELECT, INSERT, UPDATE, DELETE ON TB_FALHA_APARELHO TO ROLE VORANTIS_SERVICO;
GRANT SELECT, INSERT, UPDATE, DELETE ON TB_QUARENTENA_APARELHO TO ROLE VORANTIS_SERVICO;
GRANT SELECT, INSERT, UPDATE, DELETE ON TB_SESSAO_APARELHO TO ROLE VORANTIS_SERVICO;
GRANT USAGE ON SEQUENCE GEN_SESSAO_APARELHO TO ROLE VORANTIS_SERVICO;

GRANT SELECT, INSERT ON TB_CUPOM TO ROLE VORANTIS_PDV;
GRANT SELECT, INSERT ON TB_CHAVE_IDEMPOTENCIA TO ROLE VORANTIS_PDV;
COMMIT;

/*
  The suite's own change log: with this trigger present the database writes the
  audit rows of changed client records itself. The program switches it per
  connection with SET_CONTEXTO('SESSION_LOG', 'S'/'N') and can leave tables out
  with SESSION_EXCEPT_TABLES (names separated by ";").
*/

SET TERM ^ ;

CREATE TRIGGER TLOG_CADCLI FOR CADCLI ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 100 AS
  DECLARE VARIABLE ACAO VARCHAR(20);
  DECLARE VARIABLE TEXTO VARCHAR(500);
BEGIN
  IF (COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'SESSION_LOG'), 'S') = 'N') THEN
    EXIT;
  IF (';' || UPPER(COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'SESSION_EXCEPT_TABLES'), '')) || ';'
      CONTAINING ';CADCLI;') THEN
    EXIT;
  /* Names no column, so any client column can be dropped or added back. */
  IF (INSERTING) THEN
  BEGIN
    ACAO = 'INCLUIU';
    TEXTO = '---[ Registro Incluído ]---';
  END
  ELSE IF (UPDATING) THEN
  BEGIN
    ACAO = 'ALTEROU';
    TEXTO = '---[ Campo(s) Alterado(s) ]---';
  END
  ELSE
  BEGIN
    ACAO = 'EXCLUIU';
    TEXTO = '---[ Registro Excluído ]---';
  END
  EXECUTE PROCEDURE ADDLOG(:TEXTO, :ACAO, 'CADCLI', -1);
END^

SET TERM ; ^

COMMIT;

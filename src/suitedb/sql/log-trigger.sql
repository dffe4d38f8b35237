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
  IF (INSERTING) THEN
  BEGIN
    ACAO = 'INCLUIU';
    TEXTO = '---[ Registro Incluído ]---' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
            'CLNT1=' || COALESCE(NEW.CLNT1, 'Em branco');
  END
  ELSE IF (UPDATING) THEN
  BEGIN
    ACAO = 'ALTEROU';
    TEXTO = '---[ Campo(s) Alterado(s) ]---' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
            'CLNT1 -> Old=' || COALESCE(OLD.CLNT1, 'Em branco') ||
            ' -> New=' || COALESCE(NEW.CLNT1, 'Apagou');
  END
  ELSE
  BEGIN
    ACAO = 'EXCLUIU';
    TEXTO = '---[ Registro Excluído ]---' || ASCII_CHAR(13) || ASCII_CHAR(10) ||
            'CLNT1=' || COALESCE(OLD.CLNT1, 'Em branco');
  END
  EXECUTE PROCEDURE ADDLOG(:TEXTO, :ACAO, 'CADCLI', -1);
END^

SET TERM ; ^

COMMIT;

-- pg_temp.nova_consulta: registers one catalogue query with its result columns,
-- for the files of demo/ that add queries (included with \ir, so it lives for
-- the one psql session that loads them).
--
-- campos: one "CAMPO|Descrição|tipo" per column, in display order.
CREATE FUNCTION pg_temp.nova_consulta(p_categoria TEXT, p_descricao TEXT, p_filtro INTEGER, p_sql TEXT, p_campos TEXT[])
RETURNS VOID LANGUAGE plpgsql AS $$
DECLARE
    novo  BIGINT := nextval('SEQUENCIA_ID');
    campo TEXT;
    ordem INTEGER := 0;
BEGIN
    INSERT INTO CADCONSULTA (ID, DESCRICAO, QUERY, ID_CATEGORIA, FILTRO)
    SELECT novo, p_descricao, p_sql, C.ID, p_filtro FROM CADCATEGORIA C WHERE C.DESCRICAO = p_categoria
     ORDER BY C.ID LIMIT 1;  -- the demo's own, should an analyst have made another of that name
    FOREACH campo IN ARRAY p_campos LOOP
        ordem := ordem + 10;
        INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, TIPO_CAMPO, ID_ORDENACAO)
        VALUES (nextval('SEQUENCIA_ID'), novo, split_part(campo, '|', 1), split_part(campo, '|', 2),
                split_part(campo, '|', 3), ordem);
    END LOOP;
END $$;

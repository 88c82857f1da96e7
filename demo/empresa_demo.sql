-- Demo company "Cerrado Verde Agronegócios S.A.": its own user table and its
-- business tables (sales, harvests, grain storage). scripts/run loads this file
-- once, in a single transaction, into the embedded database only.
--
-- Every row comes from fixed lists and formulas, so two loads give the same data.

\ir usuarios.sql
\ir comercial.sql
\ir producao.sql
\ir armazenagem.sql

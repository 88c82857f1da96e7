-- The login analysts' statements run under (UsuarioConsultas in CONFIG.INI).
-- It may read the company's tables and the query catalogue's, and nothing
-- else: not the SMTP password (PARAMETROS_BI), not the session registry
-- (SESSION_CONTROL), not the phones' push tokens (USER_DEVICE). It is a role
-- of its own, a member of no other, so it can neither end nor signal the
-- server's connections (pg_terminate_backend fails).
--
--   psql -d DATABASE -v role=LOGIN -v password=SECRET -v owner=SERVER_LOGIN -f scripts/analyst-role.sql
--
-- `owner` is the login the server and the company's loads create tables
-- with: tables it creates later are readable at once. Run it as a superuser
-- (or a role with CREATEROLE that may grant on those tables); running it again
-- changes the password and grants what is missing.
SELECT format('CREATE ROLE %I LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOINHERIT NOREPLICATION NOBYPASSRLS', :'role')
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'role')
\gexec
SELECT format('ALTER ROLE %I PASSWORD %L', :'role', :'password')
\gexec
SELECT format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), :'role')
\gexec
SELECT format('GRANT USAGE ON SCHEMA public TO %I', :'role')
\gexec
SELECT format('GRANT SELECT ON ALL TABLES IN SCHEMA public TO %I', :'role')
\gexec
SELECT format('ALTER DEFAULT PRIVILEGES FOR ROLE %I IN SCHEMA public GRANT SELECT ON TABLES TO %I', :'owner', :'role')
\gexec
-- Created by the server's schema update, perhaps after the grants above: run
-- again once the server has started (the run and cluster commands do).
SELECT format('REVOKE ALL ON %I.%I FROM %I', n.nspname, c.relname, :'role')
  FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
 WHERE n.nspname = 'public' AND c.relname IN ('parametros_bi', 'session_control', 'user_device')
\gexec

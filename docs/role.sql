-- The role every counter connects as, with just the rights the program needs.
-- Run as the server's superuser, connected to the program's database, after its first start
-- (the tables are there, owned by the role that made them):
--     sudo -u postgres psql -d kelumbar -f role.sql
-- Give the role its password afterwards with psql's \password kelumbar_kaunter (typed there and
-- kept in no file); each counter then has it in its ~/.pgpass, or types it at the program's start.
CREATE ROLE kelumbar_kaunter LOGIN;

-- Connecting, and making the counter's own schema (kaunter_<name>) for its selection.
DO $$ BEGIN
    EXECUTE format('GRANT CONNECT, CREATE ON DATABASE %I TO kelumbar_kaunter', current_database());
END $$;
GRANT USAGE ON SCHEMA public TO kelumbar_kaunter;

-- Reading and adding rows everywhere.
GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO kelumbar_kaunter;
GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO kelumbar_kaunter;

-- Changing the rows that change: the accounts, the settings, Harga, the password, the users, the
-- kept runs and totals, the selection's tables, the journal's head row, the receipt counter of each
-- year and the notice counter of each kind and year.
GRANT UPDATE, DELETE ON bil_air, bil_air_aktif, "Harga", password, pengguna, tetapan, gerai_larian,
    gerai_jumlah, pilihan_larian, pilihan_jumlah, sejarah_kepala, resit_kiraan, notis_kiraan
    TO kelumbar_kaunter;

-- The journal, the receipts, their cancellations, the bank's payments, the notices and the numbers
-- lost in a restore are only ever added to.
REVOKE UPDATE, DELETE, TRUNCATE ON sejarah, resit, resit_batal, resit_hilang, bayaran_bank, notis,
    notis_hilang FROM kelumbar_kaunter;

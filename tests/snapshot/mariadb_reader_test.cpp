// The MariaDB catalog reader against a throwaway server loaded with the
// hard cases: composite and cross-database keys, the index the server makes
// for a foreign key, names and comments with commas, quotes, line breaks and
// non-ASCII, and what the extract cannot carry.
#include <fstream>

#include <gtest/gtest.h>

#include "catalog_reader.h"
#include "snapshot/catalog_text.h"
#include "snapshot/live_servers.h"

namespace {

using namespace catalog_text;
using pcd::cli::CatalogReadError;
using pcd::cli::CatalogReadOptions;

const char kScript[] = R"sql(
SET NAMES utf8mb4;
CREATE DATABASE shop CHARACTER SET utf8mb4;
CREATE DATABASE `other, schäma` CHARACTER SET utf8mb4;
CREATE DATABASE zeta_empty;
USE shop;
CREATE TABLE customer (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT,
  region CHAR(2) NOT NULL,
  code VARCHAR(40) NOT NULL DEFAULT 'x',
  note TEXT COMMENT 'a, "quoted" ''note''\nsecond line äö',
  score DECIMAL(9,2) DEFAULT NULL,
  flags BIT(5),
  kind ENUM('a','b','c') NOT NULL,
  tags SET('x','y'),
  total INT AS (id * 2) VIRTUAL,
  `name, with comma` VARCHAR(10) CHECK (`name, with comma` <> ''),
  `größe` INT,
  dropped INT,
  created DATETIME(3) DEFAULT CURRENT_TIMESTAMP(3),
  blobby VARBINARY(16),
  PRIMARY KEY (id),
  UNIQUE KEY customer_code (region, code),
  KEY by_score_desc (score DESC, region),
  UNIQUE KEY note_prefix (note(20)),
  CONSTRAINT positive_score CHECK (score >= 0)
) COMMENT 'Customers, "all" of them';
ALTER TABLE customer DROP COLUMN dropped;
CREATE UNIQUE INDEX blobby_unique ON customer (blobby);
CREATE TABLE orders (
  region CHAR(2) NOT NULL,
  code VARCHAR(40),
  seq INT NOT NULL,
  customer_id INT UNSIGNED,
  PRIMARY KEY (seq, region),
  CONSTRAINT orders_customer FOREIGN KEY (region, code) REFERENCES customer (region, code)
    ON DELETE CASCADE,
  CONSTRAINT orders_by_id FOREIGN KEY (customer_id) REFERENCES customer (id)
    ON DELETE SET NULL ON UPDATE CASCADE,
  KEY orders_extra (code)
);
CREATE TABLE Zebra (z INT);
CREATE VIEW customer_view AS SELECT id, code FROM customer;
CREATE SEQUENCE order_numbers;
CREATE TRIGGER orders_ins BEFORE INSERT ON orders FOR EACH ROW SET NEW.seq = NEW.seq + 1;
DELIMITER //
CREATE FUNCTION add_one(v INT, w VARCHAR(20)) RETURNS INT DETERMINISTIC
  COMMENT 'adds, "one"' RETURN v + 1 //
CREATE PROCEDURE add_one(x INT) BEGIN SELECT x + 1; END //
CREATE PROCEDURE fill(IN a DECIMAL(5,1), OUT b CHAR(3), INOUT c BIT(4)) BEGIN SET b = 'x'; END //
DELIMITER ;
USE `other, schäma`;
CREATE TABLE `täble, 1` (
  id INT NOT NULL PRIMARY KEY,
  r CHAR(2) NOT NULL,
  c VARCHAR(40) NOT NULL,
  KEY lead_idx (r, c, id),
  CONSTRAINT cross_fk FOREIGN KEY (r, c) REFERENCES shop.customer (region, code)
    ON UPDATE CASCADE);
)sql";

class MariadbReader : public ::testing::Test {
 protected:
  // Starts the program's server and loads the script once.
  static void SetUpTestSuite() {
    loadError_ = liveMariaDb().error();
    if (!loadError_.empty()) return;
    ServerFolder scratch;
    const std::string path = scratch.path() + "/script.sql";
    std::ofstream(path, std::ios::binary) << kScript;
    loadError_ = liveMariaDb().loadScript(path);
  }
  void SetUp() override { ASSERT_EQ(loadError_, ""); }
  static pcd::cli::DatabaseUrl url(const std::string& database = "") {
    return pcd::cli::parseDatabaseUrl(mariaDbUrl(database));
  }
  static LiveCatalog read(const CatalogReadOptions& options = {}) {
    return pcd::cli::readMariadbCatalog(url(), options);
  }

  static inline std::string loadError_;
};

TEST_F(MariadbReader, ServerDatabasesAndObjectsInByteOrder) {
  const LiveCatalog catalog = read();
  EXPECT_EQ(catalog.engine, "MARIADB");
  const std::string version = liveMariaDb().query("SELECT VERSION()").at(0).at(0);
  EXPECT_EQ(catalog.serverVersion, version.substr(0, version.find('-')));
  EXPECT_EQ(catalog.majorVersion, std::stoi(version));
  EXPECT_EQ(catalog.systemName, "localhost");
  EXPECT_EQ(catalog.databaseName, "def");
  EXPECT_EQ(pcd::cli::readMariadbCatalog(url("shop"), {}).databaseName, "shop");

  EXPECT_EQ(namesOf(catalog.schemas), (Lines{"other, schäma", "shop", "zeta_empty"}));
  const LiveSchema& shop = schemaNamed(catalog, "shop");
  EXPECT_EQ(namesOf(shop.tables), (Lines{"Zebra", "customer", "customer_view", "orders"}));
  // The procedure add_one(int) sorts before the function add_one(int,
  // varchar), whose result is no argument.
  EXPECT_EQ(procedureLines(shop),
            (Lines{"add_one(x int)", "add_one(v int, w varchar length 20)",
                   "fill(a decimal precision 5,1, b char length 3, c bit length 4)"}));
  EXPECT_EQ(shop.procedures.at(1).comment, "adds, \"one\"");
  EXPECT_TRUE(schemaNamed(catalog, "zeta_empty").tables.empty());

  // Nullable columns without a default are not defaults; the index the
  // server made for a foreign key has no prefix.
  EXPECT_EQ(notCarried(catalog),
            (std::map<std::string, long>{{"sequences", 1},
                                         {"column defaults", 2},
                                         {"identity or auto-increment columns", 1},
                                         {"generated columns", 1},
                                         {"enum or set values", 2},
                                         {"check constraints", 2},
                                         {"referential actions", 4},
                                         {"index prefix lengths", 1},
                                         {"triggers", 1},
                                         {"view bodies", 1}}));
}

TEST_F(MariadbReader, ColumnsInOrderWithTypesAndComments) {
  const LiveCatalog catalog = read();
  const LiveTable& customer = tableNamed(schemaNamed(catalog, "shop"), "customer");
  EXPECT_EQ(customer.comment, "Customers, \"all\" of them");
  EXPECT_FALSE(customer.view);
  EXPECT_EQ(
      columnLines(customer),
      (Lines{"id int not null", "region char length 2 not null", "code varchar length 40 not null",
             "note text", "score decimal precision 9,2", "flags bit length 5", "kind enum not null",
             "tags set", "total int", "name, with comma varchar length 10", "größe int",
             "created datetime", "blobby varbinary length 16"}));
  EXPECT_EQ(customer.columns[3].comment, "a, \"quoted\" 'note'\nsecond line äö");

  const LiveTable& view = tableNamed(schemaNamed(catalog, "shop"), "customer_view");
  EXPECT_TRUE(view.view);
  EXPECT_EQ(view.comment, "");  // the server calls every view's comment "VIEW"
  EXPECT_EQ(columnLines(view), (Lines{"id int not null", "code varchar length 40 not null"}));
}

// Only the indexes that back no key; the ones the server made for foreign
// keys are part of them, but a user's wider index a key uses is kept.
TEST_F(MariadbReader, KeysForeignKeysAndIndexes) {
  const LiveCatalog catalog = read();
  const LiveSchema& shop = schemaNamed(catalog, "shop");
  const LiveTable& customer = tableNamed(shop, "customer");
  EXPECT_EQ(keyLines(customer),
            (Lines{"primary PRIMARY (id)", "unique blobby_unique (blobby)",
                   "unique customer_code (region, code)", "unique note_prefix (note)"}));
  EXPECT_EQ(indexLines(customer), (Lines{"index by_score_desc (score desc, region)"}));
  const LiveTable& orders = tableNamed(shop, "orders");
  EXPECT_EQ(keyLines(orders),
            (Lines{"primary PRIMARY (seq, region)",
                   "foreign orders_by_id (customer_id) -> shop.customer (id)",
                   "foreign orders_customer (region, code) -> shop.customer (region, code)"}));
  EXPECT_EQ(indexLines(orders), (Lines{"index orders_extra (code)"}));
  const LiveTable& other = tableNamed(schemaNamed(catalog, "other, schäma"), "täble, 1");
  EXPECT_EQ(keyLines(other), (Lines{"primary PRIMARY (id)",
                                    "foreign cross_fk (r, c) -> shop.customer (region, code)"}));
  EXPECT_EQ(indexLines(other), (Lines{"index lead_idx (r, c, id)"}));
  EXPECT_TRUE(keyLines(tableNamed(shop, "Zebra")).empty());
}

TEST_F(MariadbReader, ChosenDatabasesOnly) {
  CatalogReadOptions options;
  options.schemas = {"shop"};
  const LiveCatalog catalog = read(options);
  EXPECT_EQ(namesOf(catalog.schemas), (Lines{"shop"}));
  // The other database's foreign key and its action are left out.
  EXPECT_EQ(notCarried(catalog).at("referential actions"), 3);

  options.schemas = {"shop", "no_such"};
  try {
    read(options);
    FAIL() << "read a database that does not exist";
  } catch (const CatalogReadError& error) {
    EXPECT_NE(std::string(error.what()).find("'no_such'"), std::string::npos) << error.what();
  }
}
TEST_F(MariadbReader, ConnectionFailureNamesPlaceNotPassword) {
  const auto messageFor = [](const std::string& text) {
    try {
      pcd::cli::readMariadbCatalog(pcd::cli::parseDatabaseUrl(text), {});
    } catch (const CatalogReadError& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  const std::string missing =
      messageFor("mysql://root:s3cret@localhost/shop?socket=/nonexistent/my.sock");
  EXPECT_NE(missing.find("'shop'"), std::string::npos) << missing;
  EXPECT_NE(missing.find("/nonexistent/my.sock"), std::string::npos) << missing;
  EXPECT_EQ(missing.find("s3cret"), std::string::npos) << missing;
  const std::string denied =
      messageFor("mysql://root:s3cret@localhost/shop?socket=" + liveMariaDb().socketPath());
  EXPECT_NE(denied.find("Access denied"), std::string::npos) << denied;
  EXPECT_EQ(denied.find("s3cret"), std::string::npos) << denied;
}

}  // namespace

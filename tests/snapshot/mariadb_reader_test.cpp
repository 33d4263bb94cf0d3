// The MariaDB catalog reader against a throwaway server loaded with the
// hard cases: composite and cross-database keys, the index the server makes
// for a foreign key, names and comments with commas, quotes, line breaks and
// non-ASCII, and what the extract cannot carry.
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "catalog_reader.h"
#include "snapshot/live_servers.h"

namespace {

using pcd::cli::CatalogReadError;
using pcd::cli::CatalogReadOptions;
using pcd::cli::LiveCatalog;
using pcd::cli::LiveSchema;
using pcd::cli::LiveTable;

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
    return pcd::cli::parseDatabaseUrl("mysql://root@localhost/" + database +
                                      "?socket=" + liveMariaDb().socketPath());
  }
  static LiveCatalog read(const CatalogReadOptions& options = {}) {
    return pcd::cli::readMariadbCatalog(url(), options);
  }

  static inline std::string loadError_;
};

const LiveSchema& schemaNamed(const LiveCatalog& catalog, const std::string& name) {
  for (const LiveSchema& schema : catalog.schemas) {
    if (schema.name == name) return schema;
  }
  throw std::runtime_error("no schema " + name);
}

const LiveTable& tableNamed(const LiveSchema& schema, const std::string& name) {
  for (const LiveTable& table : schema.tables) {
    if (table.name == name) return table;
  }
  throw std::runtime_error("no table " + name);
}

std::vector<std::string> namesOf(const LiveTable& table, const std::vector<int>& columns) {
  std::vector<std::string> names;
  for (const int column : columns) names.push_back(table.columns.at(column).name);
  return names;
}

using Names = std::vector<std::string>;

TEST_F(MariadbReader, ServerDatabasesAndObjectsInByteOrder) {
  const LiveCatalog catalog = read();
  EXPECT_EQ(catalog.engine, "MARIADB");
  const std::string version = liveMariaDb().query("SELECT VERSION()").at(0).at(0);
  EXPECT_EQ(catalog.serverVersion, version.substr(0, version.find('-')));
  EXPECT_EQ(catalog.majorVersion, std::stoi(version));
  EXPECT_EQ(catalog.systemName, "localhost");
  EXPECT_EQ(catalog.databaseName, "def");
  EXPECT_EQ(pcd::cli::readMariadbCatalog(url("shop"), {}).databaseName, "shop");

  Names schemas, tables, procedures;
  for (const LiveSchema& schema : catalog.schemas) schemas.push_back(schema.name);
  EXPECT_EQ(schemas, (Names{"other, schäma", "shop", "zeta_empty"}));
  const LiveSchema& shop = schemaNamed(catalog, "shop");
  for (const LiveTable& table : shop.tables) tables.push_back(table.name);
  EXPECT_EQ(tables, (Names{"Zebra", "customer", "customer_view", "orders"}));  // no sequence
  // The procedure add_one(int) sorts before the function add_one(int, varchar).
  ASSERT_EQ(shop.procedures.size(), 3u);
  EXPECT_EQ(shop.procedures[0].name, "add_one");
  EXPECT_EQ(shop.procedures[0].arguments.size(), 1u);
  EXPECT_EQ(shop.procedures[1].name, "add_one");
  EXPECT_EQ(shop.procedures[1].comment, "adds, \"one\"");
  ASSERT_EQ(shop.procedures[1].arguments.size(), 2u);  // the result is no argument
  EXPECT_EQ(shop.procedures[1].arguments[1].name, "w");
  EXPECT_EQ(shop.procedures[1].arguments[1].type.length, 20);
  const auto& fill = shop.procedures[2].arguments;
  ASSERT_EQ(fill.size(), 3u);
  EXPECT_EQ(fill[0].type.name + "/" + std::to_string(fill[0].type.precision) + "/" +
                std::to_string(fill[0].type.scale),
            "decimal/5/1");
  EXPECT_EQ(fill[1].name + " " + fill[1].type.name + std::to_string(fill[1].type.length),
            "b char3");
  EXPECT_EQ(fill[2].name + " " + fill[2].type.name + std::to_string(fill[2].type.length), "c bit4");
  EXPECT_TRUE(schemaNamed(catalog, "zeta_empty").tables.empty());

  // Nullable columns without a default are not defaults; the index the
  // server made for a foreign key has no prefix.
  const std::map<std::string, long> notCarried = {{"sequences", 1},
                                                  {"column defaults", 2},
                                                  {"identity or auto-increment columns", 1},
                                                  {"generated columns", 1},
                                                  {"enum or set values", 2},
                                                  {"check constraints", 2},
                                                  {"referential actions", 4},
                                                  {"index prefix lengths", 1},
                                                  {"triggers", 1},
                                                  {"view bodies", 1}};
  const std::map<std::string, long> counted(catalog.notCarried.begin(), catalog.notCarried.end());
  EXPECT_EQ(counted, notCarried);
}

TEST_F(MariadbReader, ColumnsInOrderWithTypesAndComments) {
  const LiveCatalog catalog = read();
  const LiveTable& customer = tableNamed(schemaNamed(catalog, "shop"), "customer");
  EXPECT_EQ(customer.comment, "Customers, \"all\" of them");
  EXPECT_FALSE(customer.view);
  std::vector<std::string> described;
  for (const auto& column : customer.columns) {
    described.push_back(column.name + " " + column.type.name + " " +
                        std::to_string(column.type.length) + "," +
                        std::to_string(column.type.precision) + "," +
                        std::to_string(column.type.scale) + (column.nullable ? " null" : ""));
  }
  EXPECT_EQ(described,
            (Names{"id int 0,0,0", "region char 2,0,0", "code varchar 40,0,0",
                   "note text 0,0,0 null", "score decimal 0,9,2 null", "flags bit 5,0,0 null",
                   "kind enum 0,0,0", "tags set 0,0,0 null", "total int 0,0,0 null",
                   "name, with comma varchar 10,0,0 null", "größe int 0,0,0 null",
                   "created datetime 0,0,0 null", "blobby varbinary 16,0,0 null"}));
  EXPECT_EQ(customer.columns[3].comment, "a, \"quoted\" 'note'\nsecond line äö");

  const LiveTable& view = tableNamed(schemaNamed(catalog, "shop"), "customer_view");
  EXPECT_TRUE(view.view);
  EXPECT_EQ(view.comment, "");  // the server calls every view's comment "VIEW"
  ASSERT_EQ(view.columns.size(), 2u);
  EXPECT_EQ(view.columns[1].type.length, 40);
}

TEST_F(MariadbReader, KeysForeignKeysAndIndexes) {
  const LiveCatalog catalog = read();
  const LiveSchema& shop = schemaNamed(catalog, "shop");
  const LiveTable& customer = tableNamed(shop, "customer");
  ASSERT_TRUE(customer.hasPrimaryKey);
  EXPECT_EQ(customer.primaryKey.name, "PRIMARY");
  EXPECT_EQ(namesOf(customer, customer.primaryKey.columns), (Names{"id"}));
  ASSERT_EQ(customer.uniqueKeys.size(), 3u);
  EXPECT_EQ(customer.uniqueKeys[0].name, "blobby_unique");
  EXPECT_EQ(namesOf(customer, customer.uniqueKeys[1].columns), (Names{"region", "code"}));
  EXPECT_EQ(customer.uniqueKeys[2].name, "note_prefix");
  // Only the index that backs no key; descending per column.
  ASSERT_EQ(customer.indexes.size(), 1u);
  EXPECT_EQ(customer.indexes[0].name, "by_score_desc");
  EXPECT_FALSE(customer.indexes[0].unique);
  EXPECT_EQ(namesOf(customer, customer.indexes[0].columns), (Names{"score", "region"}));
  EXPECT_EQ(customer.indexes[0].descending, (std::vector<bool>{true, false}));

  const LiveTable& orders = tableNamed(shop, "orders");
  EXPECT_EQ(namesOf(orders, orders.primaryKey.columns), (Names{"seq", "region"}));
  ASSERT_EQ(orders.foreignKeys.size(), 2u);
  EXPECT_EQ(orders.foreignKeys[1].name, "orders_customer");
  EXPECT_EQ(namesOf(orders, orders.foreignKeys[1].columns), (Names{"region", "code"}));
  EXPECT_EQ(orders.foreignKeys[1].referencedSchema, "shop");
  EXPECT_EQ(orders.foreignKeys[1].referencedTable, "customer");
  EXPECT_EQ(orders.foreignKeys[1].referencedColumns, (Names{"region", "code"}));
  // The indexes the server made for both foreign keys are part of them.
  ASSERT_EQ(orders.indexes.size(), 1u);
  EXPECT_EQ(orders.indexes[0].name, "orders_extra");

  const LiveTable& other = tableNamed(schemaNamed(catalog, "other, schäma"), "täble, 1");
  ASSERT_EQ(other.foreignKeys.size(), 1u);
  EXPECT_EQ(other.foreignKeys[0].referencedSchema, "shop");
  EXPECT_EQ(other.foreignKeys[0].referencedColumns, (Names{"region", "code"}));
  // The key uses the user's wider index, which is kept.
  ASSERT_EQ(other.indexes.size(), 1u);
  EXPECT_EQ(namesOf(other, other.indexes[0].columns), (Names{"r", "c", "id"}));
  EXPECT_FALSE(tableNamed(shop, "Zebra").hasPrimaryKey);
}

TEST_F(MariadbReader, ChosenDatabasesOnly) {
  CatalogReadOptions options;
  options.schemas = {"shop"};
  const LiveCatalog catalog = read(options);
  ASSERT_EQ(catalog.schemas.size(), 1u);
  EXPECT_EQ(catalog.schemas[0].name, "shop");
  // The other database's foreign key and its action are left out.
  long actions = 0;
  for (const auto& [what, count] : catalog.notCarried) {
    if (what == "referential actions") actions = count;
  }
  EXPECT_EQ(actions, 3);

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

paz_test(dbase_file_test SOURCES dbase_file_test.cc DEPS paz_db)
paz_test(dbase_malformed_test SOURCES dbase_malformed_test.cc DEPS paz_db)
paz_test(dbase_durability_test SOURCES dbase_durability_test.cc DEPS paz_db)
paz_test(dbase_gdal_test SOURCES dbase_gdal_test.cc DEPS paz_db)

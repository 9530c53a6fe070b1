paz_test(dbase_file_test SOURCES dbase_file_test.cc DEPS paz_db)

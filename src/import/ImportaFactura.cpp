// import reader: to come

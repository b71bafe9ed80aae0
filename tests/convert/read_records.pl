#!/usr/bin/perl
# The live records of one table as Perl's XBase reads them, which shares no
# code with our engine: read_records.pl FILE.dbf FIELD... prints, for each
# record not marked deleted, the named fields' values, blanks trimmed, one
# record a line, separated by tabs.
use strict;
use warnings;
use XBase;

my ($path, @fields) = @ARGV;
die "usage: read_records.pl FILE.dbf FIELD...\n" unless defined $path && @fields;
my $t = XBase->new('name' => $path) or die "$path: " . XBase->errstr . "\n";
binmode STDOUT;
for my $n (0 .. $t->last_record) {
  my $r = $t->get_record_as_hash($n) or die "$path: record $n: " . $t->errstr . "\n";
  next if $r->{'_DELETED'};
  print join("\t", map { my $v = $r->{$_} // ''; $v =~ s/^\s+|\s+$//g; $v } @fields), "\n";
}
$t->close;

#!/usr/bin/perl
# Lists one tag of an .mdx with the independent Perl XBase reader: one line
# per entry, "record<TAB>key as hex", in the reader's walk order.
use strict;
use warnings;
use XBase::Index;

my ($file, $tag) = @ARGV;
my $index = XBase::Index->new($file, 'tag' => $tag)
    or die "cannot open $file tag $tag: " . XBase::Index->errstr;
$index->prepare_select or die "cannot walk $tag: " . $index->errstr;
while (my ($key, $recno) = $index->fetch) {
  print "$recno\t", unpack('H*', $key), "\n";
}
